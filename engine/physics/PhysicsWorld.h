#pragma once
// The physics world as an engine module. Each fixed step it pushes moved static and kinematic
// objects (and teleported bodies) into the world, steps once, writes dynamic bodies' poses back
// to their transforms, breaks overloaded joints and then calls the contact and trigger callbacks
// (enter, stay, exit) on the components of both objects and of the objects owning their bodies.
// After the frame's steps, bodies with interpolation get a transform blended between their last
// two poses by Time::fixedAlpha (or extrapolated past the last one); the step itself always starts
// from the true pose, and a transform set by game code since then is taken as a teleport.
//   Engine e; e.AddModule<PhysicsWorld>();
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Engine.h"

namespace rb {

namespace physics_detail {
class World;
}

// A wireframe segment of the physics debug view.
struct PhysicsDebugLine {
  glm::vec3 from{0.f}, to{0.f};
  glm::vec3 color{1.f};
};

class PhysicsWorld : public EngineModule {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  void PhysicsStep(float dt) override;
  FramePhase framePhase() const override { return FramePhase::Physics; }
  // Interpolated and extrapolated bodies' transforms are set here, once per frame.
  void AfterFixedSteps() override;

  // The world of the running engine (null when none).
  static PhysicsWorld* Current();
  physics_detail::World& impl() { return *impl_; }
  // Number of objects in the world (bodies and static colliders) and of contact pairs.
  int objectCount() const;
  int contactPairCount() const;
  // Waits for every mesh collider cook still running and swaps the results in now, instead of at
  // the next step. Tests use it to make the moment of the swap their own.
  void CompletePendingCooks();
  // Cooks the world still tracks (running, or done and waiting for the next step).
  int pendingCookCount() const;
  // Appends the wireframes of every collider (and contact points) for a debug overlay.
  void CollectDebugLines(std::vector<PhysicsDebugLine>& out);

 private:
  std::unique_ptr<physics_detail::World> impl_;
};

}  // namespace rb
