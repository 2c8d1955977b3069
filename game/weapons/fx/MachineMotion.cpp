/*
 * Turns machine parts by writing their local rotation. The pendulum fits its axis and amplitude to
 * the room once at the start, then computes each physics step's angle from the time elapsed; the
 * spinner adds a small turn every frame.
 */
#include "game/weapons/fx/MachineMotion.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/weapons/WeaponLayers.h"

namespace rb {

RB_COMPONENT(PendulumSwing);
RB_COMPONENT(Spinner);

namespace {
glm::vec3 UnitOr(const glm::vec3& v, const glm::vec3& fallback) {
  float len = glm::length(v);
  return len > 0.00001f ? v / len : fallback;
}
}  // namespace

void PendulumSwing::Reflect(Fields& f) {
  f("amplitude", amplitude);
  f("period", period, AtLeast(0.01f));
  f("axis", axis);
  f("reach", reach, AtLeast(0));
  f("clearance", clearance, AtLeast(0));
}

void PendulumSwing::FitToRoom() {
  if (!(reach > 0.f)) return;
  const glm::vec3 lowest = transform().position() - glm::vec3(0.f, reach, 0.f);
  auto room = [&](const glm::vec3& d) {
    RaycastHit hit;
    // A direction with no wall within 1000 counts as endless room.
    return Physics::Raycast(lowest, d, 1000.f, hit, weapon_layers::Ground()) ? hit.distance : kInfinity;
  };
  const glm::vec3 x{1.f, 0.f, 0.f}, z{0.f, 0.f, 1.f};
  const float alongX = std::min(room(x), room(-x)) - clearance;
  const float alongZ = std::min(room(z), room(-z)) - clearance;
  // Swinging along X turns about Z, and the other way round (the rig stands unrotated).
  const bool swingX = alongX > alongZ;
  axis = swingX ? z : x;
  const float span = std::max(swingX ? alongX : alongZ, 0.f);
  // At angle A the swinging part is reach * sin(A) to the side. With reach 10 and span 5 the limit
  // is 30 degrees, so 60 becomes 30. The test also keeps asin within its domain.
  if (span < reach) amplitude = std::min(amplitude, glm::degrees(std::asin(span / reach)));
}

void PendulumSwing::Start() {
  FitToRoom();
  rest_ = transform().localRotation();
  startTime_ = Time::fixedTime;
  // Takes the starting pose at once; the rest rotation and start time must be set first.
  FixedUpdate();
}

// With amplitude 60 and period 4: 60 at 0 s, 0 at 1 s, -60 at 2 s.
float PendulumSwing::AngleAt(float t) const { return amplitude * std::cos(2.f * 3.14159265f * t / period); }

void PendulumSwing::FixedUpdate() {
  glm::vec3 a = UnitOr(axis, {0.f, 0.f, 1.f});
  transform().SetLocalRotation(rest_ * glm::angleAxis(glm::radians(AngleAt(Time::fixedTime - startTime_)), a));
}

void Spinner::Reflect(Fields& f) {
  f("degreesPerSecond", degreesPerSecond);
  f("axis", axis);
}

void Spinner::Update() {
  glm::vec3 a = UnitOr(axis, {1.f, 0.f, 0.f});
  transform().SetLocalRotation(transform().localRotation() *
                               glm::angleAxis(glm::radians(degreesPerSecond * Time::deltaTime), a));
}

}  // namespace rb
