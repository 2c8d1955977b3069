/*
 * Separates the requested state, enabled_, from the effective one, live_. SetEnabled records the
 * request and, when the owner's state allows, passes it to SetEnabledState, which updates the
 * engine's registration and calls OnEnable or OnDisable. Routines are forwarded to the engine with
 * this component as their owner.
 */
#include "engine/core/Component.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"

namespace rb {

Component::~Component() = default;

const char* Component::TypeName() const {
  if (typeName_) return typeName_;
  const char* n = TypeRegistry::NameOf(typeid(*this));
  return n ? n : "Component";
}

Transform& Component::transform() const { return owner_->transform(); }
const std::string& Component::name() const { return owner_->name; }

bool Component::isActiveAndEnabled() const { return live_; }

void Component::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  if (!owner_ || owner_->building || IsDestroying()) return;
  if (e && owner_->activeInHierarchy() && awoken_)
    SetEnabledState(true);
  else if (!e)
    SetEnabledState(false);
}

void Component::SetEnabledState(bool live) {
  if (live == live_) return;
  // Set before the callbacks, so an OnEnable that disables its own component gets through the
  // check above and reaches OnDisable.
  live_ = live;
  if (!Engine::Exists()) return;
  Engine& engine = Engine::Get();
  if (live) {
    engine.RegisterLive(this);
    if (!started_) engine.QueueStart(this);
    OnEnable();
  } else {
    engine.UnregisterLive(this);
    // A component's routines die when it is disabled or its object deactivated.
    engine.routines().StopAll(this);
    OnDisable();
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return Engine::Get().routines().Start(this, std::move(routine));
}
void Component::StopAllRoutines() { Engine::Get().routines().StopAll(this); }

}  // namespace rb
