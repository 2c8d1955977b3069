// The random spawner: the 37-stride walk over its list with locked entries skipped, the seeds
// its key shares within a game, the first-visit default kept in the store, the redraw among
// unlocked entries, and where and how it places what it chose.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/FreshStart.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "game/common/KeyValueStore.h"
#include "game/common/StoredKeys.h"
#include "game/mechanics/ObjectLocks.h"
#include "game/mechanics/RandomSpawner.h"

using namespace rb;

namespace {

using Entry = RandomSpawner::Entry;

struct SetLocks : ObjectLocks {
  std::set<const Template*> locked;
  bool IsLocked(const Template& t) const override { return locked.count(&t) > 0; }
};

class Spawner : public ::testing::Test {
 protected:
  void SetUp() override {
    SetKeyValueStore(&store);
    ObjectLocks::Install(&locks);
    Random::Seed(11);
    engine = std::make_unique<Engine>();
    for (int i = 0; i < 8; ++i) {
      auto t = std::make_shared<Template>();
      t->objectJson = R"({"name": "piece )" + std::to_string(i) + R"("})";
      templates.push_back(t);
    }
  }
  void TearDown() override {
    engine.reset();
    ObjectLocks::Install(nullptr);
    SetKeyValueStore(nullptr);
  }

  Entry E(int i, glm::vec3 rotation = glm::vec3(0.f)) { return Entry{AssetRef<Template>{templates[std::size_t(i)]}, rotation}; }
  std::vector<Entry> List(int n) {
    std::vector<Entry> list;
    for (int i = 0; i < n; ++i) list.push_back(E(i));
    return list;
  }
  void Lock(int i) { locks.locked.insert(templates[std::size_t(i)].get()); }

  // A spawner that wakes at once, under `parent`, configured by `setup`.
  template <class F>
  RandomSpawner* Make(F setup, Transform* parent = nullptr) {
    GameObject* g = CreateObject("spawner", parent);
    g->SetActive(false);
    auto* s = g->AddComponent<RandomSpawner>();
    setup(*s);
    g->SetActive(true);
    return s;
  }
  // Index of the template the spawner placed, or -1.
  static int PlacedIndex(const RandomSpawner& s) {
    GameObject* g = s.spawned();
    if (!g) return -1;
    return std::stoi(g->name.substr(std::string("piece ").size()));
  }

  MemoryKeyValueStore store;
  SetLocks locks;
  std::unique_ptr<Engine> engine;
  std::vector<std::shared_ptr<Template>> templates;
};

TEST_F(Spawner, TheWalkTakesEvery37thEntryAndSkipsLockedAndEmptyOnes) {
  struct Case {
    const char* what;
    int size;
    std::vector<int> locked;
    std::vector<int> empty;
    int seed;
    int maxSeed;
    int expected;
  };
  const std::vector<Case> cases = {
      {"plain: 37 mod 5", 5, {}, {}, 0, 1000, 2},
      {"seed 3: 148 mod 4", 4, {}, {}, 3, 1000, 0},
      {"locked entry skipped: 37, then 74 mod 5", 5, {2}, {}, 0, 1000, 4},
      {"two locked skipped: 37, 74, 111 mod 5", 5, {2, 4}, {}, 0, 1000, 1},
      {"empty entry skipped like a locked one", 3, {}, {1}, 0, 1000, 2},
      {"walks on until the one unlocked entry", 7, {0, 1, 2, 3, 4, 5}, {}, 10, 1000, 6},
      {"all locked: the last draw before the seeds run out stays", 3, {0, 1, 2}, {}, 995, 1000, 1},
      {"seed already at the top: nothing drawn", 3, {}, {}, 1000, 1000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Entry> list = List(c.size);
    for (int e : c.empty) list[std::size_t(e)] = Entry{};
    std::set<int> locked(c.locked.begin(), c.locked.end());
    auto usable = [&](const Entry& e) {
      if (!e.Item1) return false;
      for (int i = 0; i < c.size; ++i)
        if (list[std::size_t(i)].Item1.get() == e.Item1.get()) return !locked.count(i);
      return true;
    };
    EXPECT_EQ(RandomSpawner::DeterministicPick(c.seed, list, c.maxSeed, usable), c.expected);
  }
  EXPECT_EQ(RandomSpawner::DeterministicPick(0, {}, 1000, [](const Entry&) { return true; }), -1)
      << "an empty list has nothing to draw";
}

TEST_F(Spawner, SpawnersOfOneKeyTakeConsecutiveSeedsForTheGame) {
  auto setup = [](const char* key) { return [key](RandomSpawner& s) { s.seedKey = key; }; };
  Make(setup("hall"));
  ASSERT_EQ(RandomSpawner::Seeds().count("hall"), 1u);
  const int first = RandomSpawner::Seeds().at("hall");
  EXPECT_GE(first, 0);
  EXPECT_LT(first, 1000);
  Make(setup("hall"));
  EXPECT_EQ(RandomSpawner::Seeds().at("hall"), first + 1);
  Make(setup("kitchen"));
  engine->RunFrames(1);  // the spawners' objects are gone; the seeds stay for the game
  Make(setup("hall"));
  EXPECT_EQ(RandomSpawner::Seeds().at("hall"), first + 2);
  EXPECT_EQ(RandomSpawner::Seeds().size(), 2u);
  FreshStart::ResetAll();  // a new game
  EXPECT_TRUE(RandomSpawner::Seeds().empty());
}

// A third of the spawners keep the walk's pick; the rest are redrawn evenly among the unlocked
// entries. A locked entry never turns up while an unlocked one exists.
TEST_F(Spawner, PicksFollowTheWalkOrARedrawAndNeverShowALockedObject) {
  Lock(3);
  Lock(5);
  const int n = 8, spawners = 600;
  int walk = 0;
  std::map<int, int> placed;
  for (int k = 0; k < spawners; ++k) {
    RandomSpawner* s = Make([&](RandomSpawner& sp) {
      sp.seedKey = "floor";
      sp.objectList = List(n);
      sp.maxSeed = 100000;  // 600 spawners of one key stay below the top
    });
    const int seed = RandomSpawner::Seeds().at("floor");
    std::vector<Entry> list = List(n);
    const int expected = RandomSpawner::DeterministicPick(
        seed, list, 100000, [&](const Entry& e) { return !locks.IsLocked(*e.Item1); });
    const int got = PlacedIndex(*s);
    ASSERT_GE(got, 0);
    ++placed[got];
    walk += got == expected;
    engine->RunFrames(1);
  }
  EXPECT_EQ(placed.count(3) + placed.count(5), 0u) << "locked entries were placed";
  EXPECT_EQ(placed.size(), 6u);
  for (auto& [index, count] : placed) EXPECT_GT(count, 60) << "entry " << index << " is rarely drawn";
  // Kept or redrawn onto the same entry: 1/3 + 2/3 * 1/6 = 0.44 of the spawners.
  EXPECT_NEAR(double(walk) / spawners, 1.0 / 3 + 2.0 / 3 / 6, 0.06);
}

TEST_F(Spawner, TheFirstVisitPlacesTheDefaultOrARedrawAndIsRemembered) {
  const std::string stored = StoredKeys::FirstTimeSpawn.Key("sofaCorner");
  ASSERT_EQ(stored, "firstTime" "sofaCorner");
  auto keyed = [&](RandomSpawner& s) {
    s.key = "sofaCorner";
    s.defaultFirstTime = E(7);
    s.objectList = List(3);
  };
  int defaults = 0;
  for (int visit = 0; visit < 30; ++visit) {
    SCOPED_TRACE(visit);
    store.DeleteKey(stored);
    RandomSpawner* s = Make(keyed);
    EXPECT_EQ(store.GetInt(stored, 0), 1) << "the first visit is stored whether or not the default was redrawn";
    defaults += PlacedIndex(*s) == 7;
    engine->RunFrames(1);
  }
  EXPECT_GT(defaults, 3);
  EXPECT_LT(defaults, 20) << "two first visits in three are redrawn from the list";

  // After a restart the store still says the first visit happened: the default never comes back.
  engine.reset();
  FreshStart::ResetAll();
  SetKeyValueStore(&store);  // the same saves
  ObjectLocks::Install(&locks);
  engine = std::make_unique<Engine>();
  for (int visit = 0; visit < 30; ++visit) {
    RandomSpawner* s = Make(keyed);
    EXPECT_NE(PlacedIndex(*s), 7);
    EXPECT_GE(PlacedIndex(*s), 0);
    engine->RunFrames(1);
  }
}

TEST_F(Spawner, PlacesUnderItsParentTurnedByEntrySpawnerAndAYawWithinRange) {
  GameObject* room = CreateObject("room");
  for (int k = 0; k < 20; ++k) {
    const glm::vec3 entryRot(0.f, 90.f, 10.f), spawnerRot(5.f, 30.f, 0.f);
    RandomSpawner* s = Make(
        [&](RandomSpawner& sp) {
          sp.objectList = {E(1, entryRot)};
          sp.chaostic = 20.f;
          sp.transform().SetPositionAndRotation({3.f, 0.f, -4.f}, EulerToQuat(spawnerRot));
        },
        &room->transform());
    GameObject* placed = s->spawned();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->transform().parent(), &room->transform());
    EXPECT_LT(glm::distance(placed->transform().position(), glm::vec3(3.f, 0.f, -4.f)), 1e-4f);
    EXPECT_TRUE(s->gameObject().IsDestroying()) << "the spawner goes once it has placed its object";
    // What is left after the entry's and the spawner's turns is a pure yaw within the range.
    glm::quat yaw = glm::inverse(EulerToQuat(entryRot) * EulerToQuat(spawnerRot)) * placed->transform().rotation();
    glm::vec3 axisPart(yaw.x, yaw.y, yaw.z);
    EXPECT_LT(std::abs(yaw.x) + std::abs(yaw.z), 1e-4f) << "not a turn about the vertical";
    const float degrees = glm::degrees(2.f * std::atan2(glm::length(axisPart), std::abs(yaw.w)));
    EXPECT_LE(degrees, 20.f + 1e-3f);
    engine->RunFrames(1);
  }
}

TEST_F(Spawner, WithNothingToPlaceTheSpawnerStays) {
  Lock(0);
  for (int k = 0; k < 10; ++k) {
    RandomSpawner* s = Make([&](RandomSpawner& sp) { sp.objectList = {Entry{}, Entry{}}; });
    EXPECT_EQ(s->spawned(), nullptr);
    EXPECT_FALSE(s->gameObject().IsDestroying());
  }
  // Everything locked: no redraw is possible, and the walk ends on a locked entry after the
  // seeds run out; that is what it places.
  RandomSpawner* s = Make([&](RandomSpawner& sp) {
    sp.seedKey = "locked";
    sp.objectList = {E(0)};
  });
  EXPECT_EQ(PlacedIndex(*s), 0);
}

}  // namespace
