#pragma once
// An event that scene data can connect to component methods by name:
//
//   "onBreak": [{"target": "door", "component": "PanelToggle", "method": "OnClick"},
//               {"target": "sparks", "component": "GameObject", "method": "Activate"}]
//
// "target" is the id of an object of the same scene or template ("self", the default, is the
// owner). "component" is a registered component type on it, or "GameObject" for the object's
// own Activate, Deactivate and Destroy; "method" one the type registered (RB_METHOD). A name
// that does not resolve is a load error at its place. Code subscribes as to any Event; the
// authored bindings are called with the others, ignoring the event's arguments.
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace rb {

class GameObject;

struct EventBinding {
  std::string target = "self";
  std::string component;
  std::string method;
};

template <class... Args>
class AuthoredEvent : public Event<Args...> {
 public:
  std::vector<EventBinding> bindings;  // as authored
  // Listeners made from `bindings` (replaced when the field loads again), and the objects they
  // resolved to (a copy names them, as object references do).
  std::vector<typename Event<Args...>::Handle> bound;
  std::vector<Ref<GameObject>> targets;
};

}  // namespace rb
