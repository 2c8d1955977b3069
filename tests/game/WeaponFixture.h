/*
 * Builds a fresh engine, camera and weapon room for each weapon test and takes them down
 * afterwards. SetUp loads the physics layers before looking up their numbers, and fills the room's
 * effect pools before activating it. A test places boxes with Target and advances time with Step;
 * hits arrive at RecordingTarget through the IDestroyAble calls, which append to lists the test
 * then reads. TearDown destroys the engine before it resets the input and service state, which is
 * static and would otherwise reach the next test.
 */
#pragma once
// A headless room for weapon tests: physics, tweens, input and UI, a camera at the origin
// looking along +Z, the weapons' room stand-in with tracer and beam pools, and targets that
// record what hits them.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiSystem.h"
#include "game/voxel/IDestroyAble.h"
#include "game/weapons/WeaponControl.h"
#include "game/weapons/WeaponRoom.h"
#include "game/services/ServiceManager.h"
#include "engine/services/Analytics.h"

namespace rbtest {

// The frame is Time::frameCount at the moment of the hit, so a test can tell shots that land
// together from shots spread over several frames.
struct ShotRecord {
  float strength;
  glm::vec3 point;
  glm::vec3 normal;
  int impactSize;
  std::int64_t frame;
};
struct BlastRecord {
  int strength;
  float sqrRadius;
  glm::vec3 from;
};

// Stands in for a destructible model: records every hit.
class RecordingTarget : public rb::Component, public rb::IDestroyAble {
 public:
  // Returned by IsVoxelObject, so the same class can pose as a voxel model or as some other
  // destructible.
  bool voxel = true;
  std::vector<ShotRecord> shots;
  std::vector<BlastRecord> blasts;
  int collisions = 0;
  void OnGotExplosion(int s, float r2, const glm::vec3& from) override { blasts.push_back({s, r2, from}); }
  void OnGotShot(float s, const glm::vec3& p, const glm::vec3& n, int size) override {
    shots.push_back({s, p, n, size, rb::Time::frameCount});
  }
  void OnVoxelCollision(const rb::Collision&, float, int, float) override { ++collisions; }
  // Melting leaves no trace here, so a test cannot learn from this target that it happened.
  void OnMelting(const glm::vec3&, float, float) override {}
  bool IsVoxelObject() const override { return voxel; }
};

class WeaponFixture : public ::testing::Test {
 protected:
  // Step(30) therefore advances about one second.
  static constexpr float kDt = 1.f / 30.f;

  void SetUp() override {
    rb::Screen::width = 1280;
    rb::Screen::height = 720;
    rb::Random::Seed(7);
    rb::ServiceManager::Reset();
    analytics.CheckDependencies([](bool, const std::string&) {});
    // The service manager is given the address of a fixture member, so TearDown resets it before
    // that member goes away.
    rb::ServiceManager::SetAnalytics(&analytics);
    engine_ = std::make_unique<rb::Engine>();
    engine_->AddModule<rb::Input>();
    engine_->AddModule<rb::ui::UiSystem>();
    engine_->AddModule<rb::PhysicsWorld>();
    engine_->AddModule<rb::Tweens>();
    rb::Physics::LoadLayers();
    destructLayer = rb::LayerMask::NameToLayer("Destruct");
    propLayer = rb::LayerMask::NameToLayer("RigidWithNonDestruct");
    groundLayer = rb::LayerMask::NameToLayer("Ground");

    rb::GameObject* cam = rb::CreateObject("Main Camera");
    cam->tag = "MainCamera";
    camera = cam->AddComponent<rb::Camera>();
    camera->isMain = true;

    rb::GameObject* r = rb::CreateObject("Room");
    r->SetActive(false);  // wakes once its pools have their templates
    room = r->AddComponent<rb::WeaponRoomStandIn>();
    auto load = [](const char* path) { return rb::AssetRef<rb::Template>{rb::AssetDatabase::Load<rb::Template>(path)}; };
    room->effectPools = {{std::string(rb::effect_pools::Bullet), load("templates/weapons/tracer.json"), 40},
                         {std::string(rb::effect_pools::Lazer), load("templates/weapons/laser_beam.json"), 1}};
    r->SetActive(true);
  }
  void TearDown() override {
    engine_.reset();
    rb::Input::Reset();
    rb::ServiceManager::Reset();
  }

  // A box target with a recording damage contract.
  RecordingTarget* Target(const glm::vec3& pos, const glm::vec3& size, bool voxel = true, int layer = -1) {
    rb::GameObject* g = rb::CreateObject("Target");
    // Any negative layer means destructLayer, whose number is known only after SetUp and so cannot
    // be the default argument itself.
    g->layer = layer < 0 ? destructLayer : layer;
    g->transform().SetPosition(pos);
    g->AddComponent<rb::BoxCollider>()->SetSize(size);
    auto* t = g->AddComponent<RecordingTarget>();
    t->voxel = voxel;
    return t;
  }
  void Step(int n = 1) { engine_->RunFrames(n, kDt); }
  // Straight ahead along +Z from a point.
  static rb::Ray Forward(glm::vec3 from = {0.f, 0.f, 0.f}) { return rb::Ray{from, {0.f, 0.f, 1.f}}; }

  rb::Engine& engine() { return *engine_; }
  rb::MemoryAnalytics analytics;
  rb::Camera* camera = nullptr;
  rb::WeaponRoomStandIn* room = nullptr;
  int destructLayer = 0, propLayer = 0, groundLayer = 0;

 private:
  // Held by pointer so that SetUp can create it after the services are reset and TearDown can
  // destroy it ahead of the other members.
  std::unique_ptr<rb::Engine> engine_;
};

}  // namespace rbtest
