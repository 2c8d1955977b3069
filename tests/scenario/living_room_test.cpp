// The living room as the game loads it (build index 1): every piece of furniture is a built,
// destructible voxel model with the settings of its model, stands inside the room without
// running into another piece, stays put until hit, and is in view of the room's camera; shots
// from the player's view break what they hit and count into the room's progress.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/weapons/bullets/Grenades.h"

#include <algorithm>
#include <map>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "game/gameflow/DestructProgress.h"
#include "game/gameflow/GameplayScene.h"
#include "tests/TestGame.h"
#include "game/voxel/IDestroyAble.h"
#include "game/voxel/VoxelObject.h"
#include "game/voxel/VoxelPool.h"

using namespace rb;

namespace {

struct Box {
  glm::vec3 lo{1e9f}, hi{-1e9f};
  glm::vec3 centre() const { return (lo + hi) * 0.5f; }
};

// World bounds of the mesh a voxel model shows on its "VoxelModel" child.
bool MeshBox(GameObject& piece, Box& box) {
  if (piece.transform().childCount() == 0) return false;
  GameObject& model = piece.transform().GetChild(0)->gameObject();
  auto* r = model.GetComponent<MeshRenderer>();
  if (model.name != "VoxelModel" || !r || !r->mesh || r->mesh->triangleCount() == 0) return false;
  const glm::mat4& m = model.transform().localToWorldMatrix();
  for (const auto& p : r->mesh->positions) {
    glm::vec3 w(m * glm::vec4(p, 1.f));
    box.lo = glm::min(box.lo, w);
    box.hi = glm::max(box.hi, w);
  }
  return true;
}

class LivingRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Compose(engine_, GameConfig::Render::Null);
    engine_.scenes().LoadBuildList(AssetDatabase::Resolve("scenes/build.json"));
    engine_.scenes().LoadScene(1);
    engine_.RunFrames(3);
  }
  void TearDown() override { DestructProgress::ClearCounters(); }
  rbtest::TestGame game_;  // outlives the engine: rooms report to its sink as they go
  Engine engine_;
};

}  // namespace

TEST_F(LivingRoom, FurnitureIsBuiltDestructibleAndPlaced) {
  ASSERT_EQ(engine_.activeScene().name, "Living Room");
  // The model each piece is authored with (the live component lets go of it once meshed).
  std::map<std::string, int> destructScale;
  const nlohmann::json models = nlohmann::json::parse(AssetDatabase::ReadText("models/models.json"));
  const nlohmann::json room = nlohmann::json::parse(AssetDatabase::ReadText("scenes/living_room.json"));
  for (auto& e : models["models"])
    destructScale["models/" + e["name"].get<std::string>() + ".rbm"] = e["destructScale"].get<int>();
  std::map<std::string, std::string> modelOf;
  for (auto& o : room["objects"])
    if (o.value("name", std::string()) == "Furniture")
      for (auto& c : o["children"]) {
        auto t = nlohmann::json::parse(AssetDatabase::ReadText(c["template"].get<std::string>()));
        const auto& first = t["object"]["components"][0];
        if (first.contains("voxelBakedData"))  // gas tanks are explosive props, not voxel models
          modelOf[c["name"].get<std::string>()] = first["voxelBakedData"].get<std::string>();
      }

  GameObject* furniture = engine_.activeScene().Find("Furniture");
  ASSERT_NE(furniture, nullptr);
  std::vector<std::pair<std::string, Box>> boxes;
  int glass = 0, loose = 0;
  for (Transform* t : furniture->transform().children()) {
    GameObject& g = t->gameObject();
    SCOPED_TRACE(g.name);
    if (g.GetComponent<GasTank>()) continue;  // checked by the gas tank's own scenario
    auto* vo = g.GetComponent<VoxelObject>();
    ASSERT_NE(vo, nullptr);
    EXPECT_TRUE(vo->destructible);
    EXPECT_FLOAT_EQ(vo->objectScale, 0.025f);
    ASSERT_TRUE(destructScale.count(modelOf[g.name])) << modelOf[g.name];
    EXPECT_EQ(vo->destructScale, destructScale[modelOf[g.name]]);
    EXPECT_GE(vo->minSpace, 50);
    glass += vo->isGlass;
    EXPECT_EQ(vo->isGlass, g.name == "Window" || g.name == "Standing Mirror");
    loose += vo->destructionGS.physicsOnCollision;
    Box b;
    ASSERT_TRUE(MeshBox(g, b)) << "no mesh after three frames";
    boxes.emplace_back(g.name, b);
  }
  EXPECT_GE(boxes.size(), 12u);
  EXPECT_EQ(glass, 2);
  EXPECT_GE(loose, 5);  // lamp, plant, boxes, crate, gas tanks fall over when hit

  // Inside the 6 x 6 m room (the window sits in the back wall's opening), on or above the floor.
  const float eps = 0.01f;
  for (auto& [name, b] : boxes) {
    SCOPED_TRACE(name);
    EXPECT_GE(b.lo.y, -eps);
    EXPECT_LE(b.hi.y, 2.4f + eps);
    EXPECT_GE(b.lo.x, -3.f - eps);
    EXPECT_LE(b.hi.x, 3.f + eps);
    EXPECT_GE(b.lo.z, -3.f - eps);
    EXPECT_LE(b.hi.z, name == "Window" ? 3.1f + eps : 3.f + eps);
  }
  // No two pieces run into each other: bounds may touch (a box on the crate, the table on the
  // rug) or overlap by a few centimetres where a turned piece's corner box is larger than it.
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t k = i + 1; k < boxes.size(); ++k) {
      glm::vec3 overlap = glm::min(boxes[i].second.hi, boxes[k].second.hi) - glm::max(boxes[i].second.lo, boxes[k].second.lo);
      float depth = std::min({overlap.x, overlap.y, overlap.z});
      EXPECT_LT(depth, 0.08f) << boxes[i].first << " runs into " << boxes[k].first;
    }

  // The player's camera looks into the room and has every piece on screen.
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  for (auto& [name, b] : boxes) {
    glm::vec3 p = cam->WorldToScreenPoint(b.centre());
    EXPECT_GT(p.z, 0.f) << name;
    EXPECT_TRUE(p.x >= 0 && p.x <= Screen::width && p.y >= 0 && p.y <= Screen::height)
        << name << " is off screen at " << p.x << ", " << p.y;
  }
  ASSERT_NE(Light::main(), nullptr);
  EXPECT_TRUE(Light::main()->shadows);

  // Untouched, the room stands still: nothing starts as a falling body or settles into another.
  std::vector<glm::vec3> before;
  for (Transform* t : furniture->transform().children()) before.push_back(t->position());
  engine_.RunFrames(60);
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_LT(glm::distance(before[i], furniture->transform().GetChild(int(i))->position()), 0.001f)
        << furniture->transform().GetChild(int(i))->gameObject().name << " moved";
}

TEST_F(LivingRoom, ShellPoolAndController) {
  Scene& scene = engine_.activeScene();
  int floor = 0, walls = 0, cubes = 0;
  scene.ForEach([&](GameObject& g) {
    Transform* parent = g.transform().parent();
    bool shell = parent && parent->gameObject().name == "Room" && g.GetComponent<VoxelObject>();
    if (shell && g.name.rfind("Floor ", 0) == 0) ++floor;
    if (shell && g.name.find("Wall ") != std::string::npos) ++walls;
    if (g.GetComponent<VoxelPooledObject>()) ++cubes;
  });
  EXPECT_EQ(floor, 16);
  EXPECT_EQ(walls, 20);
  GameObject* pool = scene.Find("Voxel Pool");
  ASSERT_NE(pool, nullptr);
  ASSERT_NE(pool->GetComponent<VoxelPool>(), nullptr);
  EXPECT_EQ(cubes, pool->GetComponent<VoxelPool>()->poolSize);
  EXPECT_EQ(VoxelPool::Count(), std::size_t(cubes));
  int controllers = 0, progress = 0;
  scene.ForEach([&](GameObject& g) {
    controllers += g.GetComponent<GameplayScene>() != nullptr;
    progress += g.GetComponent<DestructProgress>() != nullptr;
  });
  EXPECT_EQ(controllers, 1);
  EXPECT_EQ(progress, 1);
}

TEST_F(LivingRoom, ShotsFromThePlayersViewBreakWhatTheyHit) {
  int total = 0;
  engine_.ForEachObject([&](GameObject& g) {
    if (auto* vo = g.GetComponent<VoxelObject>()) total += vo->initialVoxelCount;
  });
  EXPECT_EQ(DestructProgress::TotalVoxel, total);

  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  const glm::vec3 eye = cam->transform().position();
  // A tap's ray towards a piece (the lamp at its shade, clear of the sofa's back) and a shot
  // through whatever the ray meets first.
  auto shoot = [&](const char* name, float heightShare) -> VoxelObject* {
    GameObject* g = engine_.activeScene().Find(name);
    if (!g) return nullptr;
    Box b;
    if (!MeshBox(*g, b)) return nullptr;
    glm::vec3 aim(b.centre().x, b.lo.y + heightShare * (b.hi.y - b.lo.y), b.centre().z);
    RaycastHit hit;
    if (!Physics::Raycast(eye, aim - eye, 20.f, hit) || !hit.gameObject) return nullptr;
    auto* target = g->GetComponent<VoxelObject>();
    IDestroyAble* d = FindDestroyAble(*hit.gameObject);
    EXPECT_EQ(d, static_cast<IDestroyAble*>(target)) << "the ray to " << name << " hit " << hit.gameObject->name;
    if (d != target) return nullptr;
    d->OnGotShot(5.f, hit.point, hit.normal, 4);
    return target;
  };
  VoxelObject* sofa = shoot("Sofa", 0.5f);
  ASSERT_NE(sofa, nullptr);
  VoxelObject* lamp = shoot("Floor Lamp", 0.85f);
  ASSERT_NE(lamp, nullptr);
  Ref<GameObject> window(&shoot("Window", 0.5f)->gameObject());
  engine_.RunFrames(5);

  EXPECT_GT(sofa->destroyCount, 0);
  EXPECT_EQ(sofa->GetVoxelCount(), sofa->initialVoxelCount - sofa->destroyCount);
  EXPECT_TRUE(lamp->activeRb) << "a light piece becomes a body when hit";
  EXPECT_FALSE(window) << "glass shatters whole";
  EXPECT_GT(DestructProgress::DestroyedVoxel, 0);
  EXPECT_LE(DestructProgress::DestroyedVoxel, total);
  int flying = 0;
  for (auto& c : VoxelPool::Queue()) flying += c && c->gameObject().activeSelf();
  EXPECT_GT(flying, 0);
}
