#pragma once
// A pool of copies of a template object with a first-in-first-out queue.
//
// With autoReturn, Get() puts the object it hands out straight back at the tail, so objects come
// out in rotation (A, B, C, A, ...) and the oldest one in use is reused next; without it the
// caller owns the object until Return(). An empty queue grows by one new copy when autoExpand is
// set, else Get() returns null. maxPoolSize is kept for authoring and not consulted.
#include <deque>
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

class GameObject;
class Template;
class Pool;

// Remembers the pool that made its object.
class PoolableObject : public Component {
 public:
  Ref<Pool> pool;
  const char* TypeName() const override { return "PoolableObject"; }
  // Hands the object back, unless its pool rotates objects by itself (autoReturn).
  void ReturnToPool();
};

class Pool : public Object {
 public:
  int initialPoolSize = 10;
  int maxPoolSize = 100;
  bool autoReturn = true;
  bool autoExpand = true;

  // Copies are made from a template asset, or from a live object.
  void Init(const Template& templ, int initialPoolSize = 10, int maxPoolSize = 100, bool autoReturn = true,
            bool autoExpand = true);
  void Init(GameObject& original, int initialPoolSize = 10, int maxPoolSize = 100, bool autoReturn = true,
            bool autoExpand = true);
  // Any maker of fresh copies (it returns an active object).
  void Init(std::function<GameObject*()> make, int initialPoolSize = 10, int maxPoolSize = 100, bool autoReturn = true,
            bool autoExpand = true);

  GameObject* Get();
  void Return(GameObject* obj);

  std::size_t QueuedCount() const { return queue_.size(); }

 private:
  GameObject* MakeCopy();

  std::function<GameObject*()> make_;
  std::deque<Ref<GameObject>> queue_;
};

}  // namespace rb
