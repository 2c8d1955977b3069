/*
 * Fills a queue with inactive copies and hands them out from the front. All three ways to
 * initialise end in one maker function, which MakeCopy calls both for the first fill and when Get
 * finds the queue empty. Init must come before Get, since without a maker no copy can be made.
 */
#include "game/common/Pool.h"

#include <exception>

#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace rb {

RB_COMPONENT(PoolableObject);

void PoolableObject::ReturnToPool() {
  Pool* p = pool.Get();
  // A pool with autoReturn has already queued the object again in Get, so returning it here would
  // queue it twice.
  if (!p || p->autoReturn) return;
  p->Return(&gameObject());
}

void Pool::Init(const Template& templ, int initial, int maxSize, bool autoRet, bool autoExp) {
  const Template* t = &templ;  // templates are shared assets that outlive scenes
  Init([t] { return Instantiate(*t, glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f)); }, initial, maxSize, autoRet,
       autoExp);
}

void Pool::Init(GameObject& original, int initial, int maxSize, bool autoRet, bool autoExp) {
  // A Ref lets the maker notice, at the time of a later copy, that the original has been
  // destroyed.
  Ref<GameObject> src(&original);
  Init(
      [src]() -> GameObject* {
        if (!src) {
          Log::Error("Pool: the object it copies has been destroyed");
          return nullptr;
        }
        return Instantiate(*src.Get());
      },
      initial, maxSize, autoRet, autoExp);
}

void Pool::Init(std::function<GameObject*()> make, int initial, int maxSize, bool autoRet, bool autoExp) {
  make_ = std::move(make);
  initialPoolSize = initial;
  maxPoolSize = maxSize;
  autoReturn = autoRet;
  autoExpand = autoExp;
  queue_.clear();
  for (int i = 0; i < initialPoolSize; ++i) {
    GameObject* g = MakeCopy();
    // One failed copy ends the filling, leaving a shorter queue that Get can still grow when
    // autoExpand is set.
    if (!g) break;
    g->SetActive(false);
    queue_.push_back(Ref<GameObject>(g));
  }
}

GameObject* Pool::MakeCopy() {
  GameObject* g = nullptr;
  try {
    g = make_ ? make_() : nullptr;
  } catch (const std::exception& e) {
    Log::Error("Pool: cannot make a copy: ", e.what());
  }
  if (!g) return nullptr;
  if (auto* po = g->GetComponent<PoolableObject>()) po->pool = Ref<Pool>(this);
  return g;
}

GameObject* Pool::Get() {
  // Objects destroyed by someone else (say, with their scene) leave the rotation.
  while (!queue_.empty() && (!queue_.front() || queue_.front()->IsDestroying())) queue_.pop_front();
  GameObject* g = nullptr;
  if (queue_.empty()) {
    if (!autoExpand) return nullptr;
    g = MakeCopy();
    if (!g) return nullptr;
    g->SetActive(true);
  } else {
    g = queue_.front().Get();
    queue_.pop_front();
    g->SetActive(true);
  }
  // With A and B queued, Get returns A and leaves B, A; the third call returns A again, even if it
  // is still in use.
  if (autoReturn) queue_.push_back(Ref<GameObject>(g));
  return g;
}

void Pool::Return(GameObject* obj) {
  if (!obj) return;
  obj->SetActive(false);
  queue_.push_back(Ref<GameObject>(obj));
}

}  // namespace rb
