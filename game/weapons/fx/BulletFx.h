#pragma once
// The pooled tracer: carries a gun's hit from the muzzle to the target. It waits one frame,
// then flies the visible bullet to the destination at the given speed; on arrival it plays the
// impact effect and runs onReach, where the gun applies its damage.
#include <functional>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"

namespace rb {

class ParticleSystem;

class BulletFx : public Component {
 public:
  // Authored.
  Ref<GameObject> Bullet;          // the visible projectile (a child)
  Ref<ParticleSystem> Impact;      // played on arrival

  void Reflect(Fields& f) override;

  // lineSize and lineDuration are accepted for the guns' authored values and change nothing.
  void Shoot(const glm::vec3& position, const glm::vec3& destination, float speed, float lineSize, float lineDuration,
             std::function<void()> onReach);

  bool inFlight() const { return inFlight_; }

 private:
  void Arrive(std::function<void()> onReach);
  RoutineHandle wait_;
  Tween flight_;
  bool inFlight_ = false;
};

}  // namespace rb
