/*
 * Builds a running engine on top of the voxel fixture and gives tests boxes whose blast calls can
 * be counted. The base SetUp runs first, because it prepares the random seed and the hooks;
 * tweens, layers, camera and room follow, and one frame runs before the test body. Target and Prop
 * then place colliders by layer name, and FramesUntil drives the same engine until a condition
 * holds. The pointers handed out are borrowed from objects in that engine, so they must not
 * outlive the test.
 */
#pragma once
// A headless room for the explosive weapons: physics with the game's layers, tweens, a camera
// and the weapons' stand-in room that runs blast routines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VoxelObjectFixture.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "game/voxel/IDestroyAble.h"
#include "game/common/Pool.h"
#include "game/weapons/WeaponRoom.h"

namespace rbtest {

// Records the blasts it receives; optionally throws from the call.
struct BlastRecorder : rb::Component, rb::IDestroyAble {
  int explosions = 0;
  int lastStrength = 0;
  float lastSqrRadius = 0.f;
  bool throwOnBlast = false;
  void OnGotExplosion(int s, float r, const glm::vec3&) override {
    ++explosions;
    lastStrength = s;
    lastSqrRadius = r;
    // Throws only after the counters are written, so a test can still see that the failing target
    // was reached.
    if (throwOnBlast) throw std::runtime_error("broken target");
  }
  void OnGotShot(float, const glm::vec3&, const glm::vec3&, int) override {}
  void OnVoxelCollision(const rb::Collision&, float, int, float) override {}
  void OnMelting(const glm::vec3&, float, float) override {}
};

// Fills the reference in memory, so no asset file is read; the path is only a label, stored in
// both places.
inline rb::AssetRef<rb::Template> MakeTemplate(const std::string& objectJson, const std::string& path = "test") {
  rb::AssetRef<rb::Template> t;
  t.ptr = std::make_shared<rb::Template>();
  t.ptr->objectJson = objectJson;
  t.ptr->assetPath = path;
  t.path = path;
  return t;
}

class ExplosivesTest : public VoxelObjectTest {
 protected:
  rb::WeaponRoomStandIn* room = nullptr;
  rb::Camera* camera = nullptr;

  void SetUp() override {
    VoxelObjectTest::SetUp();
    engine.AddModule<rb::Tweens>();
    rb::Physics::LoadLayers();
    rb::GameObject* cam = rb::CreateObject("Main Camera");
    camera = cam->AddComponent<rb::Camera>();
    camera->isMain = true;
    room = rb::CreateObject("Room")->AddComponent<rb::WeaponRoomStandIn>();
    Frames(1);
  }

  static int Layer(const char* name) { return rb::LayerMask::NameToLayer(name); }

  rb::GameObject* StaticBox(const glm::vec3& pos, const glm::vec3& size, const char* layer) {
    rb::GameObject* g = rb::CreateObject("box");
    g->layer = Layer(layer);
    g->transform().SetPosition(pos);
    g->AddComponent<rb::BoxCollider>()->SetSize(size);
    return g;
  }
  BlastRecorder* Target(const glm::vec3& pos) {
    rb::GameObject* g = StaticBox(pos, glm::vec3(0.5f), "Destruct");
    return g->AddComponent<BlastRecorder>();
  }
  rb::Rigidbody* Prop(const glm::vec3& pos, float mass = 1.f) {
    rb::GameObject* g = rb::CreateObject("prop");
    g->layer = Layer("RigidWithNonDestruct");
    g->transform().SetPosition(pos);
    g->AddComponent<rb::BoxCollider>()->SetSize(glm::vec3(0.5f));
    auto* b = g->AddComponent<rb::Rigidbody>();
    b->SetMass(mass);
    // With gravity off, a prop that moves was pushed, not falling.
    b->SetUseGravity(false);
    return b;
  }
  // Frames of 0.02 s until the predicate holds; the number of frames, or -1.
  template <class P>
  int FramesUntil(P pred, int max = 1000) {
    // A frame runs before the first check, so the smallest result is 1 even if the condition
    // already held. The default limit of 1000 frames covers 20 s.
    for (int i = 1; i <= max; ++i) {
      Frames(1);
      if (pred()) return i;
    }
    return -1;
  }
};

}  // namespace rbtest
