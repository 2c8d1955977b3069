#include "engine/core/Component.h"

#include <mutex>
#include <set>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routine/Routine.h"

namespace rb {

Component::~Component() = default;

const char* Component::TypeName() const {
  if (typeName_) return typeName_;
  const char* n = TypeRegistry::NameOf(typeid(*this));
  return n ? n : "Component";
}

const std::string& Component::authoredFile() const {
  static const std::string none;
  return authoredFile_ ? *authoredFile_ : none;
}

void Component::SetAuthoredAt(const std::string& file, std::string pointer) {
  static std::mutex m;
  static std::set<std::string> files;
  {
    std::lock_guard lock(m);
    authoredFile_ = &*files.insert(file).first;
  }
  authoredPointer_ = std::move(pointer);
}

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

void Component::Contain(const char* call, std::exception_ptr error) {
  std::string what = "an unknown exception";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  // The component may have been destroyed by the call that threw; its owner is still there
  // until the end of the frame.
  std::string objectName = owner_ ? owner_->name : std::string("?");
  Log::Error("'", objectName, "' ", TypeName(), ".", call, " failed: ", what, "; the component is disabled");
  faulted_ = true;
  if (!enabled_ || IsDestroying()) return;
  // OnDisable of a faulted component may fail as well: it runs last, after the component left
  // the update list and lost its routines, so the component is disabled either way.
  try {
    SetEnabled(false);
  } catch (...) {
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return Engine::Get().routines().Start(this, std::move(routine));
}
void Component::StopAllRoutines() { Engine::Get().routines().StopAll(this); }

}  // namespace rb
