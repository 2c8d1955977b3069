// VoxelObject build pipeline and mesh routine: structure, pivots, bodies, the signal hub, the
// rebuild paths, loadingTime and an emptied model.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "game/VoxelObjectFixture.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/common/SignalHub.h"

using namespace rb;
using rbtest::BakedBox;
using rbtest::VoxelObjectTest;

namespace {

// Needs a built object, since mainCollider is dereferenced unchecked. It returns a reference to
// the collider's own list, so tests that compare across a rebuild keep the size taken before it,
// not the list.
const std::vector<glm::vec3>& Positions(VoxelObject& vo) {
  return vo.mainCollider->positions();  // the collider holds the mesh shown
}

// Works per component, so the result is a corner of the bounding box and need not be one of the
// points. An empty list gives back the 1e9 start value.
glm::vec3 MinOf(const std::vector<glm::vec3>& p) {
  glm::vec3 m(1e9f);
  for (auto& v : p) m = glm::min(m, v);
  return m;
}
glm::vec3 MaxOf(const std::vector<glm::vec3>& p) {
  glm::vec3 m(-1e9f);
  for (auto& v : p) m = glm::max(m, v);
  return m;
}

TEST_F(VoxelObjectTest, BuildMakesTheModelChildCollidersAndShowsTheBakedMesh) {
  auto baked = BakedBox({4, 5, 6});
  const std::size_t bakedVerts = baked->safeMesh.vertices.size();
  int started = 0, done = 0;
  // The hub outlives this test and the handlers capture locals by reference, so both must be
  // removed before the test returns. They are added before Make so that the first build is
  // counted.
  auto h1 = SignalHub::OnVoxelObjectStartBuild.Add([&] { ++started; });
  auto h2 = SignalHub::OnVoxelObjectBuildDone.Add([&] { ++done; });
  VoxelObject* vo = Make(baked, [](VoxelObject& v) { v.objectScale = 2.f; });
  SignalHub::OnVoxelObjectStartBuild.Remove(h1);
  SignalHub::OnVoxelObjectBuildDone.Remove(h2);

  EXPECT_EQ(started, 1);
  EXPECT_EQ(done, 1);
  GameObject& root = vo->gameObject();
  ASSERT_GE(root.transform().childCount(), 1);
  GameObject& model = root.transform().GetChild(0)->gameObject();
  EXPECT_EQ(model.name, "VoxelModel");
  EXPECT_EQ(vo->VoxelModel(), &model);
  // The offset is in the root's units and stays the same at objectScale 2, because the scale is
  // applied to the root.
  EXPECT_EQ(model.transform().localPosition(), glm::vec3(-0.5f, 0.5f, 0.5f));
  glm::vec3 up = model.transform().localRotation() * glm::vec3(0, 0, 1);
  EXPECT_NEAR(up.y, 1.f, 1e-6f);  // grid z is up
  EXPECT_EQ(root.transform().localScale(), glm::vec3(2.f));
  EXPECT_EQ(root.layer, 11);
  EXPECT_EQ(model.layer, 11);
  EXPECT_EQ(vo->length, glm::ivec3(4, 5, 6));
  // The box has 4 * 5 * 6 = 120 cells, so the expected values are 1440, 720, 1440 and 1440. They
  // follow the cell count, not the size of the mesh shown.
  EXPECT_EQ(vo->arrayLength, glm::ivec4(12 * 120, 6 * 120, 12 * 120, 12 * 120));
  EXPECT_EQ(vo->initialVoxelCount, 120);
  ASSERT_NE(vo->mainCollider, nullptr);
  EXPECT_FALSE(vo->activeRb);
  EXPECT_EQ(Positions(*vo).size(), bakedVerts);
  EXPECT_FALSE(vo->voxelBakedData);  // later rebuilds mesh the grid
}

TEST_F(VoxelObjectTest, ConcaveModelsGetAKinematicHelperCollider) {
  VoxelObject* vo = Make(BakedBox({3, 3, 3}), [](VoxelObject& v) { v.isConcave = true; });
  // Find can return null for a missing child, so it is tested before the game object is taken from
  // it; the assertion below then reports the failure without a crash.
  GameObject* sub = vo->gameObject().transform().Find("SubCollider") ? &vo->gameObject().transform().Find("SubCollider")->gameObject() : nullptr;
  ASSERT_NE(sub, nullptr);
  ASSERT_NE(vo->subCollider, nullptr);
  EXPECT_FALSE(vo->subCollider->convex());
  ASSERT_NE(sub->GetComponent<Rigidbody>(), nullptr);
  EXPECT_TRUE(sub->GetComponent<Rigidbody>()->isKinematic());
  // The helper carries the same mesh as the main collider, so the vertex counts must agree.
  EXPECT_EQ(vo->subCollider->positions().size(), vo->mainCollider->positions().size());
  EXPECT_EQ(sub->transform().position(), vo->VoxelModel()->transform().position());
}

TEST_F(VoxelObjectTest, TheConcaveHelperFollowsTheModelWhenThePivotMovesIt) {
  for (PivotType pivot : {PivotType::Center, PivotType::Min}) {
    SCOPED_TRACE(int(pivot));
    GameObject* g = CreateObject("pivoted");
    g->transform().SetPosition({4, 2, -3});
    // A tilted axis together with an offset and a scale makes a mix-up of local and world space
    // visible, which an unrotated object could hide.
    g->transform().SetRotation(glm::angleAxis(0.6f, glm::normalize(glm::vec3(0, 1, 0.3f))));
    auto* vo = g->AddComponent<VoxelObject>();
    vo->voxelBakedData.ptr = BakedBox({6, 4, 8});
    vo->isConcave = true;
    vo->destructible = true;
    vo->pivotType = pivot;
    vo->objectScale = 0.5f;
    Frames(1);
    // The collider's mesh arrives with its cooked shape, so pending cooks are finished before
    // anything is compared.
    world->CompletePendingCooks();
    Transform& model = vo->VoxelModel()->transform();
    Transform& sub = vo->subCollider->transform();
    // Makes sure the case tests something: if the pivot had left the model at its standard offset,
    // the helper would match without having followed.
    ASSERT_GT(glm::length(model.localPosition() - glm::vec3(-0.5f, 0.5f, 0.5f)), 0.5f);  // the pivot moved it
    EXPECT_LT(glm::length(sub.position() - model.position()), 1e-5f);
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_GT(std::abs(glm::dot(sub.rotation(), model.rotation())), 1.f - 1e-6f);
    // Both colliders carry the mesh shown, so their shapes must cover the same space.
    Frames(1);
    auto same = [&] {
      // Compares world bounds, which also catches a helper whose transform is right but whose
      // shape was left at the old place.
      Bounds a = vo->mainCollider->bounds(), b = vo->subCollider->bounds();
      EXPECT_LT(glm::length(a.center - b.center), 1e-3f);
      EXPECT_LT(glm::length(a.extents - b.extents), 1e-3f);
    };
    same();
    // Rebuilds after hits leave both where they are.
    vo->OnGotShot(5.f, vo->CellToWorld({3, 2, 7}), {0, -1, 0}, 2);
    Frames(3);
    world->CompletePendingCooks();
    Frames(1);
    EXPECT_LT(glm::length(sub.position() - model.position()), 1e-5f);
    same();
    Destroy(g);
    Frames(1);
  }
}

TEST_F(VoxelObjectTest, CoverInBlackMakesEveryCellAnActiveBlackVoxel) {
  // A hollow-ish model: only the cells with even x are set.
  auto baked = BakedBox({4, 3, 2}, [](int x, int, int) { return x % 2 == 0; });
  // Only x = 0 and x = 2 are set, which is 12 of the 24 cells. The count of 24 expected below
  // shows that the empty cells were filled in as well.
  VoxelObject* vo = Make(baked, [](VoxelObject& v) { v.isCoverInBlack = true; });
  EXPECT_EQ(vo->initialVoxelCount, 4 * 3 * 2);
  for (auto& c : vo->data.Blocks) EXPECT_EQ(c.color, (Color32{0, 0, 0, 255}));
  EXPECT_TRUE(vo->voxelBakedData);  // kept, so every safe rebuild shows the same silhouette
  // The silhouette mesh is the baked one, all black.
  EXPECT_EQ(vo->mainCollider->positions().size(), baked->safeMesh.vertices.size());
}

TEST_F(VoxelObjectTest, PivotStandardAndCenter) {
  VoxelObject* standard = Make(BakedBox({1, 1, 1}));
  auto& st = standard->VoxelModel()->transform();
  std::vector<glm::vec3> local;
  // Takes the mesh points into the root's space before scaling. A single cell then covers x from
  // -1 to 0 and y and z from 0 to 1, so the standard pivot sits on a corner of the cell.
  for (auto& p : Positions(*standard)) local.push_back(st.localPosition() + st.localRotation() * p);
  EXPECT_LT(glm::length(MinOf(local) - glm::vec3(-1, 0, 0)), 1e-5f);
  EXPECT_LT(glm::length(MaxOf(local) - glm::vec3(0, 1, 1)), 1e-5f);

  GameObject* g = CreateObject("centred");
  g->transform().SetPosition({5, 1, 3});
  auto* vo = g->AddComponent<VoxelObject>();
  vo->voxelBakedData.ptr = BakedBox({10, 10, 10});
  vo->pivotType = PivotType::Center;
  vo->objectScale = 0.5f;
  Frames(1);
  world->CompletePendingCooks();  // the collider's copy of the mesh arrives with its shape
  auto& mt = vo->VoxelModel()->transform();
  glm::vec3 centre = (MinOf(Positions(*vo)) + MaxOf(Positions(*vo))) * 0.5f;
  // The middle of the mesh must land on the root's origin. The root scale is left out, as it
  // cannot move a point that is at zero.
  glm::vec3 inRoot = mt.localPosition() + mt.localRotation() * centre;
  EXPECT_NEAR(glm::length(inRoot), 0.f, 1e-4f);
  EXPECT_TRUE(vo->pivotSet);

  // Later rebuilds leave the pivot where it is.
  glm::vec3 before = mt.localPosition();
  // Removing a corner cell changes the grid, so a pivot computed anew could shift the model.
  vo->data.Blocks[0].SetActive(false);
  vo->StartRebuild();
  Frames(3);
  EXPECT_EQ(mt.localPosition(), before);
}

TEST_F(VoxelObjectTest, AnExistingBodyKeepsItsConstraintsAndTakesTheMassSettings) {
  GameObject* g = CreateObject("body");
  auto* rb = g->AddComponent<Rigidbody>();
  // Set before the VoxelObject is added, so the build finds a body that is already configured and
  // has to reuse it.
  rb->SetConstraints(kFreezeRotation);
  auto* vo = g->AddComponent<VoxelObject>();
  vo->voxelBakedData.ptr = BakedBox({3, 3, 3});
  vo->startWithPhysics = true;
  vo->totalMass = 42.f;
  vo->drag = 0.5f;
  vo->angularDrag = 0.7f;
  Frames(1);
  EXPECT_EQ(vo->mainRb, rb);
  EXPECT_EQ(g->GetComponents<Rigidbody>().size(), 1u);
  EXPECT_FLOAT_EQ(rb->mass(), 42.f);
  EXPECT_FLOAT_EQ(rb->drag(), 0.5f);
  EXPECT_FLOAT_EQ(rb->angularDrag(), 0.7f);
  EXPECT_EQ(rb->constraints(), kFreezeRotation);  // no flag authored: untouched
  EXPECT_EQ(rb->interpolation(), RigidbodyInterpolation::Interpolate);
  EXPECT_TRUE(vo->activeRb);
  ASSERT_NE(vo->mainCollider, nullptr);
  // With an active body the collider is convex, unlike the helper of a concave model.
  EXPECT_TRUE(vo->mainCollider->convex());
}

TEST_F(VoxelObjectTest, NotBuildOnStartStillListensAndMissingModelLogs) {
  GameObject* g = CreateObject("later");
  auto* vo = g->AddComponent<VoxelObject>();
  vo->notBuildOnStart = true;
  vo->voxelBakedData.ptr = BakedBox({2, 2, 2});
  GameObject* g2 = CreateObject("nomodel");
  auto* empty = g2->AddComponent<VoxelObject>();
  // The log is shared by the whole process, so the test compares against the count before the
  // frame. Exactly one more error is expected: the object with notBuildOnStart is silent and the
  // one without a model reports itself.
  int errors = Log::Count(LogLevel::Error);
  Frames(1);
  EXPECT_EQ(vo->VoxelModel(), nullptr);
  EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
  EXPECT_NE(Log::Last().find("No VoxelBakedData found on nomodel!"), std::string::npos);
  std::vector<VoxelObject*> seen;
  // The signal carries a callback and each listening object passes itself to it. Both objects
  // answer, though neither has been built.
  SignalHub::OnHasCommand.Raise([&](VoxelObject* v) { seen.push_back(v); });
  EXPECT_EQ(seen.size(), 2u);
  // The unbuilt object ignores hits: its grid is empty.
  empty->destructible = true;
  // Watches the object through a Ref, so that its removal by the hits would be noticed without
  // touching freed memory.
  Ref<GameObject> emptyObj = g2;
  empty->OnGotShot(10.f, {0, 0, 0}, {0, 0, 1}, 3);
  empty->OnGotExplosion(10, 100.f, {0, 0, 0});
  Frames(2);
  ASSERT_TRUE(emptyObj);
  EXPECT_EQ(empty->destroyCount, 0);
  EXPECT_FALSE(empty->isDestroyed);
  Destroy(g);
  Destroy(g2);
  Frames(1);
  // The list still holds the two objects from the first call and has to be emptied, or the check
  // below could not pass.
  seen.clear();
  SignalHub::OnHasCommand.Raise([&](VoxelObject* v) { seen.push_back(v); });
  EXPECT_TRUE(seen.empty());  // listeners go with the objects
}

TEST_F(VoxelObjectTest, RebuildPaths) {
  struct Case {
    GenerationType type;
    bool meshChanges;
  };
  // Normal removes cells from the grid, as destroyCount shows, but leaves the mesh alone; the
  // other two types must change it.
  for (Case c : {Case{GenerationType::Safe, true}, Case{GenerationType::Fast, true}, Case{GenerationType::Normal, false}}) {
    SCOPED_TRACE(int(c.type));
    VoxelObject* vo = Make(BakedBox({12, 12, 12}), [&](VoxelObject& v) {
      v.destructible = true;
      v.generationType = c.type;
    });
    const std::size_t before = Positions(*vo).size();
    vo->OnGotShot(5.f, rbtest::CellWorld(0, 0, 0), {0, 0, 1}, 3);
    EXPECT_GT(vo->destroyCount, 0);
    Frames(4);
    EXPECT_EQ(Positions(*vo).size() != before, c.meshChanges);
    // Both builders must be released once the rebuild is over, whichever type was used.
    EXPECT_EQ(vo->parallelBuilder, nullptr);
    EXPECT_EQ(vo->safeBuilder, nullptr);
    Destroy(&vo->gameObject());
    Frames(1);
  }
}

TEST_F(VoxelObjectTest, LoadingTimeBoundsTheWaitForTheJob) {
  for (int loadingTime : {0, 1, 3}) {
    SCOPED_TRACE(loadingTime);
    // A box of 64000 cells gives the job real work, so the limit on waiting frames matters.
    VoxelObject* vo = Make(BakedBox({40, 40, 40}), [&](VoxelObject& v) {
      v.generationType = GenerationType::Fast;
      v.loadingTime = loadingTime;
    });
    vo->data.Blocks[0].SetActive(false);
    // The cell is already off in the grid, but the mesh shown is still the old one, so this is the
    // count before the rebuild.
    const std::size_t before = Positions(*vo).size();
    vo->StartRebuild();
    // The routine starts at the end of this frame, then waits at most loadingTime frames.
    Frames(1 + loadingTime);
    world->CompletePendingCooks();
    EXPECT_FALSE(vo->recalculationI.IsRunning());
    EXPECT_NE(Positions(*vo).size(), before);
    Destroy(&vo->gameObject());
    Frames(1);
  }
}

TEST_F(VoxelObjectTest, ARebuildStartedDuringAnotherWaitsForIt) {
  for (GenerationType type : {GenerationType::Safe, GenerationType::Fast}) {
    SCOPED_TRACE(int(type));
    VoxelObject* vo = Make(BakedBox({40, 40, 40}), [&](VoxelObject& v) {
      v.generationType = type;
      // Lets the first job wait for several frames, so the second request can arrive while the
      // first is still open.
      v.loadingTime = 5;
    });
    Ref<GameObject> obj = &vo->gameObject();
    vo->data.Blocks[0].SetActive(false);
    vo->StartRebuild();
    Frames(1);  // the first job is in flight (or done and waiting to be collected)
    vo->data.Blocks[1].SetActive(false);
    vo->WarmUp();
    // Long enough for two rebuilds in a row, each with a starting frame and up to 5 frames of
    // waiting: 2 * 6 = 12.
    Frames(12);
    ASSERT_TRUE(obj);
    EXPECT_FALSE(vo->recalculationI.IsRunning());
    EXPECT_FALSE(vo->isDestroyed);
    EXPECT_TRUE(analytics.empty());
    EXPECT_EQ(vo->parallelBuilder, nullptr);
    EXPECT_EQ(vo->safeBuilder, nullptr);
    EXPECT_NE(vo->currentMesh, nullptr);
    Destroy(obj.Get());
    Frames(1);
  }
}

TEST_F(VoxelObjectTest, EmptiedModelIsRemovedOrMadeInert) {
  for (bool destroyWhenEmpty : {true, false}) {
    SCOPED_TRACE(destroyWhenEmpty);
    VoxelObject* vo = Make(BakedBox({3, 3, 3}), [&](VoxelObject& v) {
      v.destructible = true;
      v.destroyWhenFullyDestroyed = destroyWhenEmpty;
      v.generationType = GenerationType::Fast;
    });
    Ref<GameObject> obj = &vo->gameObject();
    int fully = 0, done = 0;
    vo->onFullyDestructed.Add([&] { ++fully; });
    // Added after Make, so the first build is not counted and done stays 0 unless the emptied
    // rebuild raises the signal.
    auto h = SignalHub::OnVoxelObjectBuildDone.Add([&] { ++done; });
    // Cells are switched off directly, without a shot, so it is the rebuild itself that has to
    // notice the empty grid.
    for (auto& c : vo->data.Blocks) c.SetActive(false);
    vo->StartRebuild();
    Frames(3);
    SignalHub::OnVoxelObjectBuildDone.Remove(h);
    EXPECT_EQ(fully, 1);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(bool(obj), !destroyWhenEmpty);
    // vo may be used only in this branch; in the other one its object has been destroyed and the
    // pointer is no longer valid.
    if (!destroyWhenEmpty) {
      EXPECT_FALSE(vo->destructible);
      EXPECT_TRUE(vo->mainCollider->positions().empty());
      EXPECT_EQ(vo->currentMesh, nullptr);
      Destroy(obj.Get());
      Frames(1);
    }
  }
}

TEST_F(VoxelObjectTest, WarmUpObjectWarmsTheModelOnceAndLeaves) {
  GameObject* g = CreateObject("warm");
  auto* vo = g->AddComponent<VoxelObject>();
  vo->voxelBakedData.ptr = BakedBox({4, 4, 4});
  g->AddComponent<WarmUpObject>();
  Frames(3);
  EXPECT_EQ(vo->rebuildCount, 2);  // the first build plus the warm-up rebuild
  // The helper removes itself but leaves the VoxelObject in place.
  EXPECT_EQ(g->GetComponent<WarmUpObject>(), nullptr);
  EXPECT_EQ(vo->GetVoxelCount(), 64);  // warming up removes nothing
}

}  // namespace

namespace {

// The room's progress total holds only what can be destroyed: an indestructible floor would keep
// the bar from ever reaching the end.
TEST_F(VoxelObjectTest, OnlyDestructibleModelsAddToTheProgressTotal) {
  // A reference, so it shows the total as it stands after both objects are built.
  const int& total = game.total;
  VoxelObject* wall = Make(BakedBox({4, 4, 4}), [](VoxelObject& v) { v.destructible = true; });
  // Has 64 cells, just like the wall, so counting it by mistake would give a total of 128.
  VoxelObject* floor = Make(BakedBox({8, 8, 1}), [](VoxelObject& v) { v.destructible = false; });
  EXPECT_EQ(floor->initialVoxelCount, 64);
  EXPECT_EQ(total, wall->initialVoxelCount);
  EXPECT_EQ(total, 64);
}

}  // namespace
