/*
 * Draws a beam as a line of two points that arrives within the call itself, so onReach has run by
 * the time Shoot returns. No timer ends the beam; it stays until Return hides the line.
 */
#include "game/weapons/fx/LazerFx.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/Effects.h"

namespace rb {

RB_COMPONENT(LazerFx);

void LazerFx::Reflect(Fields& f) {
  f("LazerLine", LazerLine);
  f("LazerEnd", LazerEnd);
}

void LazerFx::Shoot(const glm::vec3& position, const glm::vec3& destination, std::function<void()> onReach) {
  if (LineRenderer* line = LazerLine.Get()) {
    line->gameObject().SetActive(true);
    line->SetPositions({position, destination});
  }
  if (GameObject* e = LazerEnd.Get()) e->transform().SetPosition(destination);
  transform().SetPosition(position);
  if (onReach) onReach();
}

void LazerFx::Return() {
  if (LineRenderer* line = LazerLine.Get()) line->gameObject().SetActive(false);
}

bool LazerFx::shown() const {
  LineRenderer* line = LazerLine.Get();
  return line && line->gameObject().activeInHierarchy();
}

glm::vec3 LazerFx::start() const {
  LineRenderer* line = LazerLine.Get();
  // Both ends are read back from the line, so a missing line or one with fewer than two points
  // gives the zero vector.
  return line && line->points.size() > 1 ? line->points[0] : glm::vec3(0.f);
}

glm::vec3 LazerFx::end() const {
  LineRenderer* line = LazerLine.Get();
  return line && line->points.size() > 1 ? line->points[1] : glm::vec3(0.f);
}

}  // namespace rb
