#include "game/weapons/fx/MachineMotion.h"

#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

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
}

void PendulumSwing::Start() {
  rest_ = transform().localRotation();
  startTime_ = Time::fixedTime;
  FixedUpdate();
}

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
