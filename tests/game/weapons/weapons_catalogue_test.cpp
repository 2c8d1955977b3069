// The weapon catalogue: groups in order, lookups by name and by (group, index), and a broken
// entry named by file and place.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/core/Engine.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponDefine.h"
#include "tests/TestData.h"

namespace {

using namespace rb;

// Writes small JSON assets into a scratch directory, loads them through the asset database and
// checks either the objects or the text of the load error. The fixture points the global asset
// roots at that directory and puts the built ones back afterwards. Loaded assets are cached, so
// the tests that rewrite a file in a loop clear the cache before loading it again. The lock test
// at the end works without the fixture, on a real weapon asset, and uses the lifetime of an Engine
// to mark the end of a game.
class Catalogue : public ::testing::Test {
 protected:
  // The cache is emptied after the roots change, so an asset loaded earlier under the same
  // relative path cannot stand in for the file written here.
  void SetUp() override {
    dir = rbtest::ScratchDir("weapon-catalogue");
    AssetDatabase::SetRoots({dir});
    AssetDatabase::Clear();
    Write("w/a.json", R"({"type": "LooksLikeRealGun", "name": "A"})");
    Write("w/b.json", R"({"type": "ShortGun", "name": "B", "bulletCount": 3})");
    Write("w/c.json", R"({"type": "Lazer", "name": "C"})");
  }
  // Roots and cache are global. Without this, a later test that loads a real asset such as
  // weapons/piercer.json would search the scratch directory.
  void TearDown() override {
    AssetDatabase::Clear();
    AssetDatabase::SetRoots({RUBBLE_GEN_ASSET_DIR, RUBBLE_ASSET_DIR});
  }
  void Write(const std::string& rel, const std::string& text) {
    auto p = std::filesystem::path(dir) / rel;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // test calls Load.
    std::ofstream(p) << text;
  }
  std::string dir;
};

TEST_F(Catalogue, GroupsKeepTheirOrderAndWeaponsAreFoundByNameOrPlace) {
  // The keys are deliberately out of alphabetical order: sorted by key, w/c.json would land in
  // group 0 and the lookups below would fail.
  Write("def.json", R"({"type": "WeaponDefine", "weaponMap": {"data": [
      {"Key": "zeta", "Value": ["w/b.json", "w/a.json"]}, {"Key": "alpha", "Value": ["w/c.json"]}]}})");
  auto def = AssetDatabase::Load<WeaponDefine>("def.json");
  ASSERT_EQ(def->GroupCount(), 2);
  EXPECT_EQ(def->Get(0, 1)->name, "A") << "authored order, not key order";
  EXPECT_EQ(def->Get(1, 0)->name, "C");
  // Group 1 holds a single weapon, so index 1 is just past its end. A place outside the catalogue,
  // negative ones included, gives null and not an error.
  EXPECT_EQ(def->Get(1, 1), nullptr);
  EXPECT_EQ(def->Get(2, 0), nullptr);
  EXPECT_EQ(def->Get(-1, 0), nullptr);
  // Both start at -1, so the zeros checked below must have been written by Find.
  int g = -1, i = -1;
  EXPECT_EQ(def->Find("B", &g, &i), def->Get(0, 0));
  EXPECT_EQ(g, 0);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(def->Find("nope"), nullptr);
  // The "type" field of w/b.json picks the class that is created, and the catalogue keeps it
  // although it hands out plain weapons.
  EXPECT_STREQ(def->Get(0, 0)->TypeName(), "ShortGun");
}

TEST_F(Catalogue, BrokenEntriesNameTheFileAndPlace) {
  struct Case {
    const char* entries;
    // A part of the message that must appear somewhere in the error text, not the whole text.
    const char* where;
  };
  for (Case c : {Case{R"(["w/a.json", null])", "def.json: /weaponMap/data/0/Value/1: empty weapon entry"},
                 Case{R"(["w/a.json", "w/missing.json"])", "/weaponMap/data/0/Value/1"},
                 Case{R"(["def.json"])", "def.json: asset refers to itself"}}) {
    AssetDatabase::Clear();
    Write("def.json", std::string(R"({"type": "WeaponDefine", "weaponMap": {"data": [{"Key": "g", "Value": )") +
                          c.entries + "}]}}");
    try {
      AssetDatabase::Load<WeaponDefine>("def.json");
      // Reached only when the broken file loads without an error.
      ADD_FAILURE() << "loaded " << c.entries;
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
    }
  }
}

}  // namespace

namespace {

// Values a weapon cannot work with are load errors at their place, all of them at once.
TEST_F(Catalogue, WeaponValuesOutsideTheirRulesAreErrors) {
  struct Case {
    const char* json;
    // The complete error lines in the order they are reported; the comparison is exact.
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {R"({"type": "GrenadeLauncher", "name": "Frag", "bulletSpeed": 15})",
       {"w/x.json: /bullet: required field is missing"}},
      {R"({"type": "Railgun", "name": "Rail", "fireDelay": -1})",
       {"w/x.json: /fireDelay: -1 is out of range: must be at least 0", "w/x.json: /bullet: required field is missing"}},
      {R"({"type": "ShortGun", "name": "B", "bulletCount": -2})",
       {"w/x.json: /bulletCount: -2 is out of range: must be at least 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    AssetDatabase::Clear();
    Write("w/x.json", c.json);
    // Stays empty if the load succeeds, and then differs from the expected list, so a missing
    // error fails the test without a separate check.
    std::vector<std::string> got;
    try {
      AssetDatabase::Load<Weapon>("w/x.json");
    } catch (const AssetError& e) {
      for (const auto& p : e.problems()) got.push_back(p.Line());
    }
    EXPECT_EQ(got, c.problems);
  }
}

}  // namespace

// Unlocks belong to the game being played, not to the cached asset every game shares: the next
// game sees the same weapon locked again, as authored.
TEST(ProductLocks, AnAdUnlockAndAStoreLockLastOneGame) {
  auto piercer = AssetDatabase::Load<Weapon>("weapons/piercer.json");
  ASSERT_TRUE(piercer);
  ASSERT_TRUE(piercer->needAds);
  // The ad lock and the shop lock are separate states: this weapon starts locked by the ad and
  // open in the shop. The two calls below reverse both.
  EXPECT_FALSE(piercer->IsUnlocked());
  EXPECT_TRUE(piercer->IsShopUnlocked());
  piercer->Unlock();
  piercer->LockByStore();
  EXPECT_TRUE(piercer->IsUnlocked());
  EXPECT_FALSE(piercer->IsShopUnlocked());
  EXPECT_TRUE(AssetDatabase::Load<Weapon>("weapons/piercer.json")->IsUnlocked()) << "one state per asset";

  { Engine game; }  // a game ends
  // The same pointer shows that the asset was not loaded afresh, so the locks went back because
  // the game ended and not because a new copy was read.
  EXPECT_EQ(AssetDatabase::Load<Weapon>("weapons/piercer.json"), piercer) << "the same cached asset";
  EXPECT_FALSE(piercer->IsUnlocked());
  EXPECT_TRUE(piercer->IsShopUnlocked());
}
