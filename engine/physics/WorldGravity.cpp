#include "engine/physics/WorldGravity.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/physics/Physics.h"

namespace rb {

void WorldGravity::Reflect(Fields& f) { f("gravity", gravity); }
RB_COMPONENT(WorldGravity);

void WorldGravity::OnEnable() {
  if (!applied_) replaced_ = Physics::gravity;
  applied_ = true;
  Physics::gravity = gravity;
}

void WorldGravity::OnDisable() {
  if (!applied_) return;
  // Only undo our own setting: a later authority (another scene's gravity) stays.
  if (Physics::gravity == gravity) Physics::gravity = replaced_;
  applied_ = false;
}

}  // namespace rb
