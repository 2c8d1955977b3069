// The living room as the game loads it (build index 1): every piece of furniture is a built,
// destructible voxel model with the settings of its model, stands inside the room without
// running into another piece, stays put until hit, and is in view of the room's camera; shots
// from the player's view break what they hit and count into the room's progress.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/weapons/bullets/Grenades.h"

#include <algorithm>
#include <cmath>
#include <functional>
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
#include "game/common/QualitySettings.h"
#include "game/gameflow/DestructProgress.h"
#include "game/gameflow/GameplayScene.h"
#include "tests/TestGame.h"
#include "game/common/SignalHub.h"
#include "engine/physics/Rigidbody.h"
#include "game/voxel/BreakCallback.h"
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

// The model each voxel piece is authored with, by piece name, read from the room's templates (a
// piece of furniture is one template or a group of pieces: the bookshelf's frame and boards; a
// piece names its model on the shared base's VoxelObject through "set").
std::map<std::string, std::string> AuthoredModels() {
  std::map<std::string, std::string> modelOf;
  std::function<void(const nlohmann::json&, const std::string&)> visit = [&](const nlohmann::json& o,
                                                                             const std::string& name) {
    for (auto& c : o.value("components", nlohmann::json::array()))
      if (c.contains("voxelBakedData")) modelOf[name] = c["voxelBakedData"].get<std::string>();
    if (auto s = o.find("set"); s != o.end() && s->contains("VoxelObject") && (*s)["VoxelObject"].contains("voxelBakedData"))
      modelOf[name] = (*s)["VoxelObject"]["voxelBakedData"].get<std::string>();
    for (auto& ch : o.value("children", nlohmann::json::array())) visit(ch, ch["name"].get<std::string>());
  };
  const nlohmann::json room = nlohmann::json::parse(AssetDatabase::ReadText("scenes/living_room.json"));
  for (auto& o : room["objects"])
    if (o.value("name", std::string()) == "Furniture")
      for (auto& c : o["children"]) {
        auto t = nlohmann::json::parse(AssetDatabase::ReadText(c["template"].get<std::string>()));
        visit(t["object"], c["name"].get<std::string>());
      }
  return modelOf;
}

// Every voxel piece under the furniture, groups walked (a model's own "VoxelModel" child is not a piece).
std::vector<VoxelObject*> FurniturePieces(Scene& scene) {
  std::vector<VoxelObject*> out;
  GameObject* furniture = scene.Find("Furniture");
  if (!furniture) return out;
  std::function<void(Transform&)> walk = [&](Transform& t) {
    for (Transform* c : t.children()) {
      if (auto* vo = c->gameObject().GetComponent<VoxelObject>()) out.push_back(vo);
      else walk(*c);
    }
  };
  walk(furniture->transform());
  return out;
}

bool Held(VoxelObject& vo) { return vo.mainRb && vo.mainRb->isKinematic(); }

}  // namespace

TEST_F(LivingRoom, FurnitureIsBuiltDestructibleAndPlaced) {
  ASSERT_EQ(engine_.activeScene().name, "Living Room");
  std::map<std::string, int> destructScale;
  const nlohmann::json models = nlohmann::json::parse(AssetDatabase::ReadText("models/models.json"));
  for (auto& e : models["models"])
    destructScale["models/" + e["name"].get<std::string>() + ".rbm"] = e["destructScale"].get<int>();
  std::map<std::string, std::string> modelOf = AuthoredModels();

  std::vector<std::pair<std::string, Box>> boxes;
  std::vector<Transform*> groupOf;  // pieces of one group (the shelf and its boards) sit inside each other
  int glass = 0, loose = 0, held = 0;
  for (VoxelObject* vo : FurniturePieces(engine_.activeScene())) {
    GameObject& g = vo->gameObject();
    SCOPED_TRACE(g.name);
    EXPECT_TRUE(vo->destructible);
    EXPECT_FLOAT_EQ(vo->objectScale, 1.f) << "one model cell is one world unit";
    ASSERT_TRUE(destructScale.count(modelOf[g.name])) << modelOf[g.name];
    EXPECT_EQ(vo->destructScale, destructScale[modelOf[g.name]]);
    EXPECT_GE(vo->minSpace, 20);
    glass += vo->isGlass;
    EXPECT_EQ(vo->isGlass, g.name == "Window" || g.name == "Standing Mirror");
    // Whatever can be cut apart checks for cut-off pieces (or breaks at its break points), so
    // nothing is left floating; glass shatters whole instead.
    if (!vo->isGlass) {
      EXPECT_TRUE(vo->badModel || g.GetComponent<BreakCallback>()) << "can be left floating";
    }
    EXPECT_NE(vo->palette.get(), nullptr) << "loose cubes take their colours from the palette";
    loose += vo->destructionGS.physicsOnCollision;
    held += Held(*vo);
    Box b;
    ASSERT_TRUE(MeshBox(g, b)) << "no mesh after three frames";
    boxes.emplace_back(g.name, b);
    groupOf.push_back(g.transform().parent());
  }
  EXPECT_GE(boxes.size(), 20u);
  EXPECT_EQ(glass, 2);
  EXPECT_GE(loose, 4);   // plant, boxes, crate fall over when hit
  EXPECT_GE(held, 10);   // lamp and shade, table top and legs, shelf boards: held until they give way

  // Inside the 96 x 96 x 40 room (the window sits in the back wall's opening), on or above the
  // floor. A model's pivot puts its cells within half a cell of the authored place.
  const float eps = 0.51f;
  for (auto& [name, b] : boxes) {
    SCOPED_TRACE(name);
    EXPECT_GE(b.lo.y, -eps);
    EXPECT_LE(b.hi.y, 40.f + eps);
    EXPECT_GE(b.lo.x, -48.f - eps);
    EXPECT_LE(b.hi.x, 48.f + eps);
    EXPECT_GE(b.lo.z, -48.f - eps);
    EXPECT_LE(b.hi.z, name == "Window" ? 51.f + eps : 48.f + eps);
  }
  // No two pieces run into each other: bounds may touch (a box on the crate, the table on the
  // rug, a board in the shelf) or overlap by a cell where a turned piece's corner box is larger.
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t k = i + 1; k < boxes.size(); ++k) {
      if (groupOf[i] == groupOf[k] && groupOf[i]->gameObject().name != "Furniture") continue;
      glm::vec3 overlap = glm::min(boxes[i].second.hi, boxes[k].second.hi) - glm::max(boxes[i].second.lo, boxes[k].second.lo);
      float depth = std::min({overlap.x, overlap.y, overlap.z});
      EXPECT_LT(depth, 1.3f) << boxes[i].first << " runs into " << boxes[k].first;
    }

  // The player stands in the room: eyes at a person's height (1 unit is 6.25 cm), inside the
  // walls, and every piece is on screen.
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  const glm::vec3 eye = cam->transform().position();
  EXPECT_NEAR(eye.y, 26.f, 3.f);
  EXPECT_LT(std::max(std::abs(eye.x), std::abs(eye.z)), 48.f);
  for (auto& [name, b] : boxes) {
    glm::vec3 p = cam->WorldToScreenPoint(b.centre());
    EXPECT_GT(p.z, 0.f) << name;
    EXPECT_TRUE(p.x >= 0 && p.x <= Screen::width && p.y >= 0 && p.y <= Screen::height)
        << name << " is off screen at " << p.x << ", " << p.y;
  }
  ASSERT_NE(Light::main(), nullptr);
  EXPECT_TRUE(Light::main()->shadows);
  // Falls at this scale: the room's gravity is the real one in units of 6.25 cm.
  EXPECT_NEAR(Physics::gravity.y, -9.81f * 16.f, 1.f);

  // Untouched, the room stands still: nothing starts as a falling body or settles into another.
  std::vector<VoxelObject*> pieces = FurniturePieces(engine_.activeScene());
  std::vector<glm::vec3> before;
  for (VoxelObject* vo : pieces) before.push_back(vo->transform().position());
  engine_.RunFrames(60);
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_LT(glm::distance(before[i], pieces[i]->transform().position()), 0.01f) << pieces[i]->gameObject().name << " moved";
}

// The room's sun follows the quality setting: the low preset switches its shadows off, a later
// change of preset switches them back on.
TEST_F(LivingRoom, TheSunsShadowsFollowTheQualitySetting) {
  ASSERT_NE(Light::main(), nullptr);
  QualitySettings::AllShadowEnable = false;
  SignalHub::OnSettingUpdate.Raise();
  EXPECT_FALSE(Light::main()->shadows);
  QualitySettings::AllShadowEnable = true;
  SignalHub::OnSettingUpdate.Raise();
  EXPECT_TRUE(Light::main()->shadows);
  // A room loaded while the low preset is chosen starts without them.
  QualitySettings::AllShadowEnable = false;
  engine_.scenes().LoadScene(1);
  engine_.RunFrames(2);
  ASSERT_NE(Light::main(), nullptr);
  EXPECT_FALSE(Light::main()->shadows);
  QualitySettings::Reset();
}

TEST_F(LivingRoom, ShellPoolAndController) {
  Scene& scene = engine_.activeScene();
  int floor = 0, walls = 0, ceiling = 0, cubes = 0;
  scene.ForEach([&](GameObject& g) {
    Transform* parent = g.transform().parent();
    bool shell = parent && parent->gameObject().name == "Room" && g.GetComponent<VoxelObject>();
    if (shell && g.name.rfind("Floor ", 0) == 0) ++floor;
    if (shell && g.name.find("Wall ") != std::string::npos) ++walls;
    if (shell && g.name.rfind("Ceiling ", 0) == 0) ++ceiling;
    if (g.GetComponent<VoxelPooledObject>()) ++cubes;
  });
  EXPECT_EQ(floor, 4);
  EXPECT_EQ(walls, 8);
  EXPECT_EQ(ceiling, 4);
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
  int total = 0, indestructible = 0;
  engine_.ForEachObject([&](GameObject& g) {
    if (auto* vo = g.GetComponent<VoxelObject>()) (vo->destructible ? total : indestructible) += vo->initialVoxelCount;
  });
  EXPECT_EQ(DestructProgress::TotalVoxel, total) << "the progress counts what can be destroyed";
  EXPECT_GT(indestructible, 0) << "the floor";

  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  const glm::vec3 eye = cam->transform().position();
  // A tap's ray towards a piece and a shot
  // through whatever the ray meets first.
  auto shoot = [&](const char* name, float heightShare) -> VoxelObject* {
    GameObject* g = engine_.activeScene().Find(name);
    if (!g) return nullptr;
    Box b;
    if (!MeshBox(*g, b)) return nullptr;
    glm::vec3 aim(b.centre().x, b.lo.y + heightShare * (b.hi.y - b.lo.y), b.centre().z);
    RaycastHit hit;
    if (!Physics::Raycast(eye, aim - eye, 200.f, hit) || !hit.gameObject) return nullptr;
    auto* target = g->GetComponent<VoxelObject>();
    IDestroyAble* d = FindDestroyAble(*hit.gameObject);
    EXPECT_EQ(d, static_cast<IDestroyAble*>(target)) << "the ray to " << name << " hit " << hit.gameObject->name;
    if (d != target) return nullptr;
    d->OnGotShot(5.f, hit.point, hit.normal, 4);
    return target;
  };
  VoxelObject* sofa = shoot("Sofa", 0.5f);
  ASSERT_NE(sofa, nullptr);
  Ref<VoxelObject> box = shoot("Box", 0.5f);  // small: a hit may shatter it whole
  ASSERT_TRUE(box);
  Ref<GameObject> window(&shoot("Window", 0.5f)->gameObject());
  engine_.RunFrames(5);

  EXPECT_GT(sofa->destroyCount, 0);
  EXPECT_EQ(sofa->GetVoxelCount(), sofa->initialVoxelCount - sofa->destroyCount);
  EXPECT_TRUE(!box || box->activeRb) << "a light piece becomes a body when hit";
  EXPECT_FALSE(window) << "glass shatters whole";
  EXPECT_GT(DestructProgress::DestroyedVoxel, 0);
  EXPECT_LE(DestructProgress::DestroyedVoxel, total);
  int flying = 0;
  for (auto& c : VoxelPool::Queue()) flying += c && c->gameObject().activeSelf();
  EXPECT_GT(flying, 0);
}

// Pieces that break away by design: a table leg shot through at its top drops (and two lost legs
// drop the top), a shelf board whose end is shot away drops with its books onto the shelf below,
// and the lamp's shade falls when the pole's top under it is cut. None is left in the air.
TEST_F(LivingRoom, PiecesBreakAwayAtTheirBreakPointsAndFall) {
  Scene& scene = engine_.activeScene();
  // Pieces are held through references: a leg or the pole is small enough that a hit shatters it
  // whole into cubes, and the piece is gone afterwards.
  auto piece = [&](const char* group, const char* name) -> Ref<VoxelObject> {
    GameObject* g = scene.Find(group);
    if (!g) return nullptr;
    for (Transform* c : g->transform().children())
      if (c->gameObject().name == name) return c->gameObject().GetComponent<VoxelObject>();
    return nullptr;
  };
  // A shot straight down onto the top of a piece, or into one end of it along x.
  auto shootTop = [&](Ref<VoxelObject> vo) {
    Box b;
    ASSERT_TRUE(vo && MeshBox(vo->gameObject(), b));
    vo->OnGotShot(5.f, glm::vec3(b.centre().x, b.hi.y - 0.5f, b.centre().z), {0, 1, 0}, 3);
  };
  auto shootEnd = [&](Ref<VoxelObject> vo) {
    Box b;
    ASSERT_TRUE(vo && MeshBox(vo->gameObject(), b));
    vo->OnGotShot(5.f, glm::vec3(b.hi.x - 0.5f, b.lo.y + 0.5f, b.centre().z), {1, 0, 0}, 3);
  };
  auto lowest = [&](Ref<VoxelObject> vo) {
    Box b;
    return vo && MeshBox(vo->gameObject(), b) ? b.lo.y : 1e9f;
  };
  auto heldNow = [](Ref<VoxelObject> vo) { return vo && Held(*vo); };

  Ref<VoxelObject> leg1 = piece("Coffee Table", "Leg 1");
  Ref<VoxelObject> leg2 = piece("Coffee Table", "Leg 2");
  Ref<VoxelObject> top = piece("Coffee Table", "Top");
  Ref<VoxelObject> board = piece("Bookshelf", "Board 3");
  Ref<VoxelObject> pole = piece("Floor Lamp", "Lamp");
  Ref<VoxelObject> shade = piece("Floor Lamp", "Shade");
  for (const Ref<VoxelObject>& vo : {leg1, leg2, top, board, pole, shade}) {
    ASSERT_TRUE(vo);
    EXPECT_TRUE(Held(*vo)) << vo->gameObject().name;
  }
  const float boardStart = lowest(board), shadeStart = lowest(shade), topStart = lowest(top);

  shootTop(leg1);
  engine_.RunFrames(2);
  EXPECT_FALSE(heldNow(leg1)) << "a leg cut loose from the top drops (or shatters)";
  EXPECT_TRUE(heldNow(top)) << "three legs still carry the top";
  shootTop(leg2);
  shootEnd(board);
  shootTop(pole);
  engine_.RunFrames(2);
  ASSERT_TRUE(top && board && shade);
  EXPECT_FALSE(Held(*top)) << "the second lost leg drops the top";
  EXPECT_FALSE(Held(*board));
  EXPECT_FALSE(Held(*shade)) << "the shade goes with the pole's top";

  engine_.RunFrames(90);  // 1.5 s
  ASSERT_TRUE(top && board && shade);
  EXPECT_LT(lowest(board), boardStart - 0.5f) << "the board dropped onto the shelf below";
  EXPECT_LT(lowest(shade), 3.f) << "the shade lies on the floor (it hung at " << shadeStart << ")";
  EXPECT_LT(lowest(top), topStart - 1.f);
  for (const Ref<VoxelObject>& vo : {leg1, top, board, shade}) {
    if (!vo) continue;  // shattered
    EXPECT_GT(lowest(vo), -1.f) << vo->gameObject().name << " fell through the floor";
  }
}

// The room's gravity belongs to the room: leaving for the menu puts the default back, so a scene
// without its own gravity does not inherit the room's.
TEST_F(LivingRoom, LeavingTheRoomPutsItsGravityBack) {
  EXPECT_NEAR(Physics::gravity.y, -157.f, 1.f);
  engine_.scenes().LoadScene(0);
  engine_.RunFrames(2);
  EXPECT_FLOAT_EQ(Physics::gravity.y, -9.81f);
  engine_.scenes().LoadScene(1);
  engine_.RunFrames(2);
  EXPECT_NEAR(Physics::gravity.y, -157.f, 1.f);
}
