#pragma once
// Base of long-lived single-instance scene components. The first instance to wake becomes
// Instance() and its object survives later scene loads; a later copy (say, brought in by a newly
// loaded scene) destroys its own object on waking and leaves the first in place.
//
//   class LoadingPanel : public Singleton<LoadingPanel> {
//     void Awake() override { if (!ClaimInstance()) return; ... }
//   };
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace rb {

template <class T>
class Singleton : public Component {
 public:
  static T* Instance() { return instance_.Get(); }

  void Awake() override { ClaimInstance(); }
  void OnDestroy() override {
    if (instance_.Get() == static_cast<T*>(this)) instance_.Reset();
  }

 protected:
  // Becomes the instance, or destroys this copy's object when another instance lives; returns
  // whether this one is the instance. Derived Awake overrides call it first.
  bool ClaimInstance() {
    T* self = static_cast<T*>(this);
    T* current = instance_.Get();
    if (current && current != self && !current->IsDestroying()) {
      Destroy(&gameObject());
      return false;
    }
    instance_ = Ref<T>(self);
    gameObject().DontDestroyOnLoad();
    return true;
  }

 private:
  static inline Ref<T> instance_;
};

}  // namespace rb
