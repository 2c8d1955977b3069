#pragma once
// Base of every behaviour attached to a scene object. The engine calls, in this order:
// Awake (once, when the object is first active), OnEnable, Start (once, before the first
// Update, even for components added mid-frame), then every frame FixedUpdate / Update /
// LateUpdate while enabled and active in the hierarchy; OnDisable, and OnDestroy at the end of
// the frame in which the component or its object was destroyed.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace rb {

class GameObject;
class Transform;
class Fields;
class Collider;
struct Collision;
class Routine;
class RoutineHandle;

class Component : public Object {
 public:
  ~Component() override;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const { return *transform_; }  // read every step for every body: inline
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool isActiveAndEnabled() const;

  // Lifecycle.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base versions do nothing and note that they ran: the engine stops calling a per-frame
  // step that this component leaves to them (a room's thousand loose cubes and their bodies and
  // colliders have none). An override that calls them would be skipped too; none does.
  virtual void FixedUpdate() { LeaveToBase(kBaseFixedUpdate); }
  virtual void Update() { LeaveToBase(kBaseUpdate); }
  virtual void LateUpdate() { LeaveToBase(kBaseLateUpdate); }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  // The object or one of its ancestors was given a new parent (after any activation change).
  virtual void OnTransformParentChanged() {}

  // Physics callbacks (after each physics step). The base versions do nothing but note that
  // they ran (unheardContactCallback), so the physics world learns which component types never
  // hear a contact and stops building records for them; an override need not call them.
  virtual void OnCollisionEnter(const Collision&) { unheardContactCallback = this; }
  virtual void OnCollisionStay(const Collision&) { unheardContactCallback = this; }
  virtual void OnCollisionExit(const Collision&) { unheardContactCallback = this; }
  virtual void OnTriggerEnter(Collider*) { unheardContactCallback = this; }
  virtual void OnTriggerStay(Collider*) { unheardContactCallback = this; }
  virtual void OnTriggerExit(Collider*) { unheardContactCallback = this; }
  // The component whose base contact or trigger callback ran last (main thread only).
  static inline const Component* unheardContactCallback = nullptr;
  virtual void OnJointBreak(float /*breakForce*/) {}

  // Authored fields: list every field once; the JSON names equal the member names.
  virtual void Reflect(Fields&) {}
  // The registered type name (set by the type registry when made by name).
  virtual const char* TypeName() const;

  // Routines run on this component and die with it (see engine/routine).
  RoutineHandle StartRoutine(Routine routine);
  void StopAllRoutines();

  template <class T>
  T* GetComponent() const;

  // Where the component was authored: the file and the JSON pointer of its description (for a
  // template instance, the scene's "set" of it). Empty for components made in code.
  const std::string& authoredFile() const;
  const std::string& authoredPointer() const { return authoredPointer_; }
  void SetAuthoredAt(const std::string& file, std::string pointer);

  // Internal state used by the engine.
  bool awoken() const { return awoken_; }
  bool started() const { return started_; }
  // True once one of the engine's calls into this component threw (see Guarded).
  bool faulted() const { return faulted_; }

  // Runs one engine call into a component (a lifecycle step, a contact, a click). An exception
  // stays inside the component: it is logged with the object and component name and the
  // component is disabled, and the caller's frame goes on.
  template <class F>
  static void Guarded(Component* c, const char* call, F&& fn) {
    try {
      fn();
    } catch (...) {
      c->Contain(call, std::current_exception());
    }
  }

 private:
  friend class GameObject;
  friend class Engine;
  friend class TypeRegistry;
  void SetEnabledState(bool live);
  void Contain(const char* call, std::exception_ptr error);

  GameObject* owner_ = nullptr;
  Transform* transform_ = nullptr;  // the owner's, which lives as long as it
  const char* typeName_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;        // OnEnable called and OnDisable not yet
  bool startQueued_ = false;
  bool faulted_ = false;
  const std::string* authoredFile_ = nullptr;  // interned: a few hundred files at most
  std::string authoredPointer_;
  int updateSlot_ = -1;
  enum : std::uint8_t { kBaseFixedUpdate = 1, kBaseUpdate = 2, kBaseLateUpdate = 4 };
  std::uint8_t baseSteps_ = 0;  // the per-frame steps this component leaves to the base
  static inline std::uint64_t baseStepsLearned_ = 0;  // bumped whenever a component's bit is set
  void LeaveToBase(std::uint8_t step) {
    if (baseSteps_ & step) return;
    baseSteps_ |= step;
    ++baseStepsLearned_;
  }
};

}  // namespace rb
