#pragma once
// An open registry of argument-less events keyed by name (exact, case-sensitive). An entry is
// made the first time anyone subscribes to a name and is never removed.
#include <map>
#include <string>

#include "engine/core/Event.h"

namespace rb {

class WorldEventSystem {
 public:
  using Listener = Event<>::Fn;
  using Handle = Event<>::Handle;

  // Raises the named event if it has an entry; never creates one.
  static void Trigger(const std::string& eventName) {
    auto it = impactEvent.find(eventName);
    if (it != impactEvent.end()) it->second.Raise();
  }

  static Handle AddListener(const std::string& eventName, Listener listener) {
    return impactEvent[eventName].Add(std::move(listener));
  }
  template <class C>
  static void AddListener(const std::string& eventName, C* obj, void (C::*member)()) {
    impactEvent[eventName].Add(obj, member);
  }

  static void RemoveListener(const std::string& eventName, Handle handle) {
    auto it = impactEvent.find(eventName);
    if (it != impactEvent.end()) it->second.Remove(handle);
  }
  template <class C>
  static void RemoveListener(const std::string& eventName, C* obj, void (C::*member)()) {
    auto it = impactEvent.find(eventName);
    if (it != impactEvent.end()) it->second.Remove(obj, member);
  }

  // Node-based, so an entry added during a raise leaves the raised event in place.
  static inline std::map<std::string, Event<>> impactEvent;
};

}  // namespace rb
