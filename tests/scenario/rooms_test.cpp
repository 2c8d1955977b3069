// Every room of the build list as the game loads it: furnished with destructible voxel models that
// stand inside the room's walls, in view of the player, still until hit; lit by a sun that casts
// shadows; carrying pieces that break away by design; and counted by the progress bar. The room
// offer sends the player into each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/economy/ShopData.h"
#include "game/economy/ShopItemData.h"
#include "game/gameflow/ChangeRoomPanel.h"
#include "game/gameflow/DestructProgress.h"
#include "game/gameflow/GameplayScene.h"
#include "game/settings/GlobalData.h"
#include "game/voxel/BreakCallback.h"
#include "game/voxel/HybridRigidBody.h"
#include "game/voxel/RagdollFigure.h"
#include "game/voxel/VoxelObject.h"
#include "tests/TestGame.h"

using namespace rb;

namespace {

struct Box {
  glm::vec3 lo{1e9f}, hi{-1e9f};
  glm::vec3 centre() const { return (lo + hi) * 0.5f; }
};

// World bounds of the mesh a voxel model shows.
bool MeshBox(VoxelObject& vo, Box& box) {
  GameObject* model = vo.VoxelModel();
  auto* r = model ? model->GetComponent<MeshRenderer>() : nullptr;
  if (!r || !r->mesh || r->mesh->triangleCount() == 0) return false;
  const glm::mat4& m = model->transform().localToWorldMatrix();
  for (const auto& p : r->mesh->positions) {
    glm::vec3 w(m * glm::vec4(p, 1.f));
    box.lo = glm::min(box.lo, w);
    box.hi = glm::max(box.hi, w);
  }
  return true;
}

// The voxel pieces under "Furniture", with the group each belongs to (a table's top and legs, a
// shelf's boards), or null for a piece on its own.
struct Piece {
  VoxelObject* vo;
  Transform* group;
};
std::vector<Piece> Furniture(Scene& scene) {
  std::vector<Piece> out;
  GameObject* furniture = scene.Find("Furniture");
  if (!furniture) return out;
  for (Transform* c : furniture->transform().children()) {
    if (auto* vo = c->gameObject().GetComponent<VoxelObject>()) {
      out.push_back({vo, nullptr});
      continue;
    }
    for (Transform* part : c->children())
      if (auto* vo = part->gameObject().GetComponent<VoxelObject>()) out.push_back({vo, c});
  }
  return out;
}

// Every voxel model at or below a transform.
void VoxelsBelow(Transform& t, std::vector<VoxelObject*>& out) {
  if (auto* vo = t.gameObject().GetComponent<VoxelObject>()) out.push_back(vo);
  for (Transform* c : t.children()) VoxelsBelow(*c, out);
}

struct Room {
  int index;
  const char* name;
};
void PrintTo(const Room& r, std::ostream* os) { *os << r.name; }
const Room kRooms[] = {{1, "Living Room"}, {2, "Kitchen"}, {3, "Bedroom"}, {4, "Bathroom"}, {5, "Office"}};

class Rooms : public ::testing::TestWithParam<Room> {
 protected:
  void SetUp() override {
    game_.Compose(engine_, GameConfig::Render::Null);
    engine_.scenes().LoadBuildList(AssetDatabase::Resolve("scenes/build.json"));
    engine_.scenes().LoadScene(GetParam().index);
    engine_.RunFrames(3);
  }
  void TearDown() override { DestructProgress::ClearCounters(); }
  rbtest::TestGame game_;  // outlives the engine: rooms report to its sink as they go
  Engine engine_;
};

}  // namespace

TEST_P(Rooms, FurnishedLitInViewAndStill) {
  Scene& scene = engine_.activeScene();
  ASSERT_EQ(scene.name, GetParam().name);

  // The shell: four floor and four ceiling pieces, eight walls, a window of glass; one room
  // controller and one progress bar.
  int floor = 0, walls = 0, ceiling = 0, controllers = 0, progress = 0;
  scene.ForEach([&](GameObject& g) {
    controllers += g.GetComponent<GameplayScene>() != nullptr;
    progress += g.GetComponent<DestructProgress>() != nullptr;
    Transform* parent = g.transform().parent();
    if (!parent || parent->gameObject().name != "Room" || !g.GetComponent<VoxelObject>()) return;
    floor += g.name.rfind("Floor ", 0) == 0;
    walls += g.name.find("Wall ") != std::string::npos;
    ceiling += g.name.rfind("Ceiling ", 0) == 0;
  });
  EXPECT_EQ(floor, 4);
  EXPECT_EQ(walls, 8);
  EXPECT_EQ(ceiling, 4);
  EXPECT_EQ(controllers, 1);
  EXPECT_EQ(progress, 1);
  ASSERT_NE(Light::main(), nullptr);
  EXPECT_TRUE(Light::main()->shadows);
  EXPECT_NEAR(Physics::gravity.y, -9.81f * 16.f, 1.f);

  // The bar counts what can be destroyed.
  int destructible = 0;
  engine_.ForEachObject([&](GameObject& g) {
    if (auto* vo = g.GetComponent<VoxelObject>(); vo && vo->destructible) destructible += vo->initialVoxelCount;
  });
  EXPECT_EQ(DestructProgress::TotalVoxel, destructible);

  std::vector<Piece> pieces = Furniture(scene);
  EXPECT_GE(pieces.size(), 10u);
  std::vector<Box> boxes;
  int glass = 0, breakPoints = 0, held = 0;
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  for (const Piece& p : pieces) {
    VoxelObject& vo = *p.vo;
    SCOPED_TRACE(vo.gameObject().name);
    EXPECT_TRUE(vo.destructible);
    EXPECT_FLOAT_EQ(vo.objectScale, 1.f);
    EXPECT_NE(vo.palette.get(), nullptr);
    glass += vo.isGlass;
    // Nothing can be left floating: a model checks for cut-off pieces or breaks at its break
    // points; glass shatters whole.
    if (!vo.isGlass) {
      EXPECT_TRUE(vo.badModel || vo.gameObject().GetComponent<BreakCallback>());
    }
    breakPoints += vo.gameObject().GetComponent<BreakCallback>() != nullptr;
    held += vo.gameObject().GetComponent<HybridRigidBody>() != nullptr && vo.mainRb && vo.mainRb->isKinematic();
    Box b;
    ASSERT_TRUE(MeshBox(vo, b)) << "no mesh after three frames";
    boxes.push_back(b);
    // Inside the 96 x 96 x 40 room (the window sits in the back wall's opening) and on screen.
    const float eps = 0.51f;
    EXPECT_GE(b.lo.y, -eps);
    EXPECT_LE(b.hi.y, 40.f + eps);
    EXPECT_GE(std::min(b.lo.x, b.lo.z), -48.f - eps);
    EXPECT_LE(b.hi.x, 48.f + eps);
    EXPECT_LE(b.hi.z, vo.isGlass && vo.gameObject().name == "Window" ? 51.f + eps : 48.f + eps);
    glm::vec3 s = cam->WorldToScreenPoint(b.centre());
    EXPECT_TRUE(s.z > 0 && s.x >= 0 && s.x <= Screen::width && s.y >= 0 && s.y <= Screen::height)
        << "off screen at " << s.x << ", " << s.y;
  }
  EXPECT_GE(glass, 1) << "a window";
  EXPECT_GE(breakPoints, 1) << "a piece that breaks away by design";
  EXPECT_GE(held, 3) << "pieces held until they give way";

  // No two pieces run into each other (pieces of one group sit against each other by design).
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t k = i + 1; k < boxes.size(); ++k) {
      if (pieces[i].group && pieces[i].group == pieces[k].group) continue;
      glm::vec3 overlap = glm::min(boxes[i].hi, boxes[k].hi) - glm::max(boxes[i].lo, boxes[k].lo);
      EXPECT_LT(std::min({overlap.x, overlap.y, overlap.z}), 1.3f)
          << pieces[i].vo->gameObject().name << " runs into " << pieces[k].vo->gameObject().name;
    }

  // The room's figure stands clear of the furniture and of what the floor spawners placed.
  std::vector<VoxelObject*> figureParts, around;
  scene.ForEach([&](GameObject& g) {
    if (g.GetComponent<RagdollFigure>()) VoxelsBelow(g.transform(), figureParts);
  });
  EXPECT_GE(figureParts.size(), 10u) << "a whole figure";
  for (const char* group : {"Furniture", "Varied"})
    if (GameObject* g = scene.Find(group)) VoxelsBelow(g->transform(), around);
  for (VoxelObject* part : figureParts) {
    Box pb;
    ASSERT_TRUE(MeshBox(*part, pb)) << part->gameObject().name;
    for (VoxelObject* other : around) {
      Box ob;
      if (!MeshBox(*other, ob)) continue;
      glm::vec3 overlap = glm::min(pb.hi, ob.hi) - glm::max(pb.lo, ob.lo);
      EXPECT_LT(std::min({overlap.x, overlap.y, overlap.z}), 0.5f)
          << "the figure's " << part->gameObject().name << " runs into " << other->gameObject().name;
    }
  }

  // Untouched, the room stands still.
  std::vector<glm::vec3> before;
  for (const Piece& p : pieces) before.push_back(p.vo->transform().position());
  engine_.RunFrames(60);
  for (std::size_t i = 0; i < pieces.size(); ++i)
    EXPECT_LT(glm::distance(before[i], pieces[i].vo->transform().position()), 0.01f)
        << pieces[i].vo->gameObject().name << " moved";
}

INSTANTIATE_TEST_SUITE_P(BuildList, Rooms, ::testing::ValuesIn(kRooms), [](const ::testing::TestParamInfo<Room>& i) {
  std::string n = i.param.name;
  n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
  return n;
});

// The offer at a quarter destroyed draws every room of the build list, and yes takes the player
// into the room it showed.
TEST(RoomOffer, OffersEveryRoomAndTakesThePlayerThere) {
  rbtest::TestGame game;
  Engine engine;
  game.Compose(engine, GameConfig::Render::Null);
  engine.scenes().LoadBuildList(AssetDatabase::Resolve("scenes/build.json"));
  engine.scenes().LoadScene(1);
  engine.RunFrames(3);
  auto findPanel = [&] {
    ChangeRoomPanel* panel = nullptr;
    engine.activeScene().ForEach([&](GameObject& g) {
      if (!panel) panel = g.GetComponent<ChangeRoomPanel>();
    });
    return panel;
  };
  ChangeRoomPanel* panel = findPanel();
  ASSERT_NE(panel, nullptr);
  std::set<int> offered;
  Random::Seed(11);
  for (int i = 0; i < 200; ++i) {
    panel->Setup();
    offered.insert(panel->randomMapIndex);
  }
  EXPECT_EQ(offered, (std::set<int>{1, 2, 3, 4, 5}));

  std::set<std::string> visited;
  for (int room : offered) {
    panel = findPanel();
    ASSERT_NE(panel, nullptr);
    panel->randomMapIndex = room;
    panel->OnYes();
    engine.RunFrames(3);
    EXPECT_EQ(engine.activeScene().buildIndex, room);
    visited.insert(engine.activeScene().name);
    EXPECT_GT(DestructProgress::TotalVoxel, 50000) << "the room's models counted from zero";
  }
  EXPECT_EQ(visited, (std::set<std::string>{"Living Room", "Kitchen", "Bedroom", "Bathroom", "Office"}));
  DestructProgress::ClearCounters();
}

// A bedside lamp stands on its nightstand: when the nightstand gives way under fire, the lamp and
// its shade let go with it, so they never hang where the nightstand was.
TEST(Bedroom, TheLampFallsWithTheNightstandItStandsOn) {
  rbtest::TestGame game;
  Engine engine;
  game.Compose(engine, GameConfig::Render::Null);
  engine.scenes().LoadBuildList(AssetDatabase::Resolve("scenes/build.json"));
  engine.scenes().LoadScene(3);
  engine.RunFrames(3);
  GameObject* group = engine.Find("Nightstand Right");
  ASSERT_NE(group, nullptr);
  auto part = [&](const char* name) -> Ref<VoxelObject> {
    for (Transform* t : group->transform().children())
      if (t->gameObject().name == name) return t->gameObject().GetComponent<VoxelObject>();
    return nullptr;
  };
  Ref<VoxelObject> stand = part("Nightstand"), lamp = part("Lamp"), shade = part("Shade");
  ASSERT_TRUE(stand && lamp && shade);
  auto held = [](const Ref<VoxelObject>& v) { return v && v->mainRb && v->mainRb->isKinematic(); };
  EXPECT_TRUE(held(stand) && held(lamp) && held(shade));
  const float lampY = lamp->transform().position().y;

  // Shots into the nightstand's front, below the lamp.
  Box b;
  ASSERT_TRUE(MeshBox(*stand, b));
  for (float y : {0.3f, 0.6f}) {
    stand->OnGotShot(5.f, glm::vec3(b.centre().x, b.lo.y + y * (b.hi.y - b.lo.y), b.lo.z + 0.2f), {0, 0, -1}, 4);
    engine.RunFrames(2);
  }
  EXPECT_FALSE(held(stand)) << "the nightstand gave way";
  EXPECT_FALSE(held(lamp)) << "the lamp on it comes down";
  EXPECT_FALSE(held(shade));
  // Blown away altogether, the nightstand leaves nothing holding the lamp up.
  Destroy(&stand->gameObject());
  engine.RunFrames(60);
  ASSERT_TRUE(lamp);
  EXPECT_LT(lamp->transform().position().y, lampY - 5.f);
  EXPECT_GT(lamp->transform().position().y, 0.f);
  DestructProgress::ClearCounters();
}

// Every room is for sale under its own name and build index: a new player owns the living room,
// the other rooms are locked until bought, each at a price.
TEST(RoomShop, EveryRoomHasItsEntryAndOnlyTheLivingRoomIsFree) {
  rbtest::TestGame game;
  Engine engine;
  game.Compose(engine, GameConfig::Render::Null);
  engine.scenes().LoadBuildList(AssetDatabase::Resolve("scenes/build.json"));
  engine.scenes().LoadScene(1);
  engine.RunFrames(3);
  ASSERT_NE(GlobalData::Instance(), nullptr);
  ShopData* shop = GlobalData::Instance()->shopData.get();
  ASSERT_NE(shop, nullptr);
  std::map<int, const ShopItemDataForIndexer*> byIndex;
  for (const ShopItemData* e : shop->Entries())
    if (auto* room = dynamic_cast<const ShopItemDataForIndexer*>(e)) {
      EXPECT_EQ(room->productType, ProductType::Map) << room->ItemName();
      EXPECT_TRUE(byIndex.emplace(room->objectData, room).second) << "two entries for room " << room->objectData;
    }
  for (const Room& r : kRooms) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(byIndex.count(r.index));
    EXPECT_EQ(byIndex[r.index]->ItemName(), r.name);
    const bool free = r.index == 1;
    EXPECT_EQ(byIndex[r.index]->costAmount == 0, free);
    EXPECT_EQ(ShopItemDataForIndexer::IsLocked(r.index), !free);
  }
  EXPECT_EQ(byIndex.size(), std::size(kRooms)) << "an entry for a room the build list does not have";
  DestructProgress::ClearCounters();
}
