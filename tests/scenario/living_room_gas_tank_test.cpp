// The living room's two gas tanks: shooting one blows it at once, and its blast sets off the
// other a moment later, taking voxels out of the furniture around them.
#include <gtest/gtest.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/tween/Tween.h"
#include "game/common/QualitySettings.h"
#include "game/voxel/VoxelObject.h"
#include "game/weapons/bullets/Grenades.h"

using namespace rb;

namespace {
long RoomVoxels(Engine& engine) {
  std::vector<VoxelObject*> models;
  for (GameObject* r : engine.activeScene().rootObjects()) r->GetComponentsInChildren<VoxelObject>(models);
  long n = 0;
  for (VoxelObject* v : models) n += v->isDestroyed ? 0 : v->GetVoxelCount();
  return n;
}
}  // namespace

TEST(LivingRoomGasTanks, ShotTankBlowsAndItsNeighbourFollowsInARipple) {
  Random::Seed(3);
  // The low preset's loose cubes keep the debris cheap to simulate.
  struct PoolSize {
    int saved = QualitySettings::VoxelPoolSize;
    PoolSize() { QualitySettings::VoxelPoolSize = 250; }
    ~PoolSize() { QualitySettings::VoxelPoolSize = saved; }
  } pool;
  Engine engine;
  engine.AddModule<PhysicsWorld>();
  engine.AddModule<Tweens>();
  engine.AddModule<Audio>(Audio::Mode::Silent);
  Physics::LoadLayers();
  LoadSceneFile("scenes/living_room.json", engine.activeScene());
  engine.RunFrames(10, 1.f / 30.f);
  GameObject* a = engine.Find("Gas Tank 1");
  GameObject* b = engine.Find("Gas Tank 2");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  GasTank* first = a->GetComponent<GasTank>();
  GasTank* second = b->GetComponent<GasTank>();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Shot as a gun shoots: through the damage contract found on the struck collider.
  long before = RoomVoxels(engine);
  IDestroyAble* target = FindDestroyAble(*a);
  ASSERT_EQ(target, static_cast<IDestroyAble*>(first));
  target->OnGotShot(10.f, a->transform().position(), {0, 0, 1}, 3);
  EXPECT_TRUE(first->hasExploded());
  EXPECT_FALSE(second->hasExploded());
  float shot = Time::time;
  for (int i = 0; i < 30 && !second->hasExploded(); ++i) engine.RunFrames(1, 1.f / 30.f);
  ASSERT_TRUE(second->hasExploded());
  // The ripple waits 0.2 to 0.4 s from the moment the blast reaches the tank; the blast serves
  // three of the colliders it found per frame, and the room puts a few before the tank.
  EXPECT_GE(Time::time - shot, 0.2f - 1e-4f);
  EXPECT_LE(Time::time - shot, 0.4f + 5 * 0.034f);
  engine.RunFrames(30, 1.f / 30.f);
  EXPECT_LT(RoomVoxels(engine), before) << "the blasts took voxels out of the furniture";
}
