// The living room's scene pieces as the game loads them: its spawners place a piece each and its
// chooser keeps one corner piece, all standing in the room; the floor under the room takes away a
// cube thrown out of the window and a model that falls out after it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/common/StoredKeys.h"
#include "game/script/ScriptRunner.h"
#include "game/gameflow/DestructProgress.h"
#include "game/mechanics/OneOfThem.h"
#include "game/mechanics/RandomSpawner.h"
#include "game/mechanics/UnderLayer.h"
#include "game/voxel/VoxelObject.h"
#include "game/voxel/VoxelPool.h"
#include "tests/TestData.h"
#include "tests/TestGame.h"

using namespace rb;

namespace {

class LivingRoomPieces : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Compose(engine_, GameConfig::Render::Null);
    engine_.scenes().LoadBuildList(AssetDatabase::Resolve("scenes/build.json"));
    engine_.scenes().LoadScene(1);
    engine_.RunFrames(3);
  }
  void TearDown() override { DestructProgress::ClearCounters(); }
  GameObject* Find(const char* name) { return engine_.activeScene().Find(name); }
  UnderLayer* Under() {
    GameObject* g = Find("Under Layer");
    return g ? g->GetComponent<UnderLayer>() : nullptr;
  }
  rbtest::TestGame game_;
  Engine engine_;
};

// World bounds of a model's mesh.
bool MeshBounds(VoxelObject& vo, glm::vec3& lo, glm::vec3& hi) {
  GameObject* model = vo.VoxelModel();
  auto* r = model ? model->GetComponent<MeshRenderer>() : nullptr;
  if (!r || !r->mesh || r->mesh->triangleCount() == 0) return false;
  lo = glm::vec3(1e9f), hi = glm::vec3(-1e9f);
  const glm::mat4& m = model->transform().localToWorldMatrix();
  for (const auto& p : r->mesh->positions) {
    glm::vec3 w(m * glm::vec4(p, 1.f));
    lo = glm::min(lo, w);
    hi = glm::max(hi, w);
  }
  return true;
}

bool Within(const GameObject& g, const GameObject& group) {
  for (const Transform* t = &g.transform(); t; t = t->parent())
    if (&t->gameObject() == &group) return true;
  return false;
}

// Over several visits (each deals the room again): every spawner has placed a piece and gone,
// the corner keeps one of its pieces, and what was placed stands on the floor inside the room,
// clear of the furniture and out of the player's line of sight to it.
TEST_F(LivingRoomPieces, SpawnersPlaceAPieceEachAndTheCornerKeepsOne) {
  for (int visit = 0; visit < 8; ++visit) {
    SCOPED_TRACE(visit);
    if (visit > 0) {
      engine_.scenes().LoadScene(1);
      engine_.RunFrames(3);
    }
    GameObject* varied = Find("Varied");
    ASSERT_NE(varied, nullptr);
    EXPECT_TRUE(varied->GetComponentsInChildren<RandomSpawner>().empty()) << "a spawner stayed behind";
    EXPECT_EQ(Read(StoredKeys::FirstTimeSpawn, "livingRoomFloorBack", game_.store), 1) << "the first visit is remembered";
    GameObject* corner = Find("Front Corner");
    ASSERT_NE(corner, nullptr);
    ASSERT_EQ(corner->transform().childCount(), 1);

    std::vector<VoxelObject*> pieces = varied->GetComponentsInChildren<VoxelObject>();
    EXPECT_GE(pieces.size(), 3u) << "two placed pieces and the corner's";
    std::vector<VoxelObject*> furniture = Find("Furniture")->GetComponentsInChildren<VoxelObject>();
    for (VoxelObject* vo : pieces) {
      SCOPED_TRACE(vo->gameObject().name);
      glm::vec3 lo, hi;
      ASSERT_TRUE(MeshBounds(*vo, lo, hi)) << "not built";
      EXPECT_GE(lo.y, -0.51f) << "sunk into the floor";
      EXPECT_LT(lo.y, 0.6f) << "floating";
      EXPECT_GT(lo.x, -48.f);
      EXPECT_LT(hi.x, 48.f);
      EXPECT_GT(lo.z, -48.f);
      EXPECT_LT(hi.z, 48.f);
      for (VoxelObject* b : furniture) {
        glm::vec3 blo, bhi;
        if (!MeshBounds(*b, blo, bhi)) continue;
        glm::vec3 overlap = glm::min(hi, bhi) - glm::max(lo, blo);
        EXPECT_LT(std::min({overlap.x, overlap.y, overlap.z}), 1.3f) << "runs into " << b->gameObject().name;
      }
    }
    const glm::vec3 eye = Camera::main()->transform().position();
    for (VoxelObject* b : furniture) {
      glm::vec3 lo, hi;
      if (!MeshBounds(*b, lo, hi)) continue;
      RaycastHit hit;
      const glm::vec3 centre = (lo + hi) * 0.5f;
      if (Physics::Raycast(eye, centre - eye, glm::distance(eye, centre), hit) && hit.gameObject) {
        EXPECT_FALSE(Within(*hit.gameObject, *varied))
            << "the view of " << b->gameObject().name << " is blocked by " << hit.gameObject->name;
      }
    }
  }
}

TEST_F(LivingRoomPieces, TheFloorUnderTheRoomTakesAwayACubeThrownOutOfTheWindowAndAFallenModel) {
  UnderLayer* under = Under();
  ASSERT_NE(under, nullptr);
  // Break the glass, then throw a loose cube out through the opening.
  VoxelObject* window = Find("Window")->GetComponent<VoxelObject>();
  window->FullDestroy();
  engine_.RunFrames(2);
  VoxelPooledObject* cube = VoxelPool::Get();
  ASSERT_NE(cube, nullptr);
  Ref<GameObject> cubeObject(&cube->gameObject());
  cube->Throw({24.f, 24.f, 40.f}, 1.f, {0.f, 5.f, 90.f}, nullptr);
  const int lostBefore = Find("Voxel Pool")->GetComponent<VoxelPool>()->lostCubes;
  float furthest = 0.f;
  int frames = 0;
  for (; frames < 150 && cubeObject->activeSelf(); ++frames) {
    engine_.RunFrames(1);
    furthest = std::max(furthest, cubeObject->transform().position().z);
  }
  EXPECT_GT(furthest, 51.f) << "the cube did not leave the room";
  EXPECT_FALSE(cubeObject->activeSelf()) << "the cube is still falling outside after " << frames << " frames";
  EXPECT_GT(cubeObject->transform().position().y, -40.f) << "taken away by the floor under the room, not lost far below";
  EXPECT_GE(under->objectsRemoved, 1);
  EXPECT_EQ(Find("Voxel Pool")->GetComponent<VoxelPool>()->lostCubes, lostBefore);

  // A model knocked loose and pushed out of the window disappears and counts as destroyed.
  Ref<VoxelObject> box(Find("Box")->GetComponent<VoxelObject>());
  ASSERT_TRUE(box);
  glm::vec3 lo, hi;
  ASSERT_TRUE(MeshBounds(*box, lo, hi));
  box->OnGotShot(5.f, glm::vec3((lo.x + hi.x) / 2, hi.y - 0.5f, (lo.z + hi.z) / 2), {0, 1, 0}, 2);
  engine_.RunFrames(2);
  ASSERT_TRUE(box && box->activeRb && box->mainRb) << "a hit sets the box moving";
  box->mainRb->SetPosition({24.f, 24.f, 58.f});  // just outside the window
  box->mainRb->SetVelocity({0.f, 0.f, 10.f});
  const int destroyedBefore = DestructProgress::DestroyedVoxel;
  for (int i = 0; i < 150 && box; ++i) engine_.RunFrames(1);
  EXPECT_FALSE(box) << "the box is still about after falling out of the room";
  EXPECT_GE(under->modelsRemoved, 1);
  EXPECT_GT(DestructProgress::DestroyedVoxel, destroyedBefore);

  // A session's dump says what fell out.
  const std::string out = rbtest::ScratchDir("fallen-out");
  {
    ScriptRunner runner(engine_, out);
    nlohmann::json fallen = nlohmann::json::parse(runner.Dump())["fallenOut"];
    EXPECT_EQ(fallen["models"], under->modelsRemoved);
    EXPECT_EQ(fallen["objects"], under->objectsRemoved);
  }
  std::error_code ec;
  std::filesystem::remove_all(out, ec);
}

// Every room of the build list has the floor below it, under all of the room and wider than it,
// so whatever leaves a room through a window or a hole is taken away.
TEST_F(LivingRoomPieces, EveryRoomHasTheFloorUnderItWiderThanTheRoom) {
  const int rooms = engine_.scenes().sceneCountInBuildSettings();
  ASSERT_GE(rooms, 2);
  for (int index = 1; index < rooms; ++index) {
    SCOPED_TRACE(index);
    engine_.scenes().LoadScene(index);
    engine_.RunFrames(3);
    std::vector<UnderLayer*> unders;
    glm::vec3 lo(1e9f), hi(-1e9f);
    engine_.ForEachObject([&](GameObject& g) {
      if (auto* u = g.GetComponent<UnderLayer>()) unders.push_back(u);
      if (auto* vo = g.GetComponent<VoxelObject>()) {
        glm::vec3 a, b;
        if (MeshBounds(*vo, a, b)) lo = glm::min(lo, a), hi = glm::max(hi, b);
      }
    });
    ASSERT_EQ(unders.size(), 1u) << engine_.activeScene().name << " has no floor under it";
    Collider* c = unders[0]->GetComponent<Collider>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isTrigger()) << "what falls passes into it rather than landing on it";
    const Bounds b = c->bounds();
    EXPECT_LT(b.max().y, lo.y) << "the floor under the room cuts into it";
    EXPECT_GT(b.max().y, lo.y - 60.f) << "so far down that a fall out of the room is long";
    for (int axis : {0, 2}) {
      EXPECT_LT(b.min()[axis], lo[axis] - 50.f) << "axis " << axis;
      EXPECT_GT(b.max()[axis], hi[axis] + 50.f) << "axis " << axis;
    }
  }
}

}  // namespace
