#pragma once
// Base of everything a scene owns, and Ref<T>: a handle that reads null once its target is gone.
#include <memory>
#include <string>

namespace rb {

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  // Shared liveness token; it dies with the object, which is how Ref<T> notices.
  const std::shared_ptr<char>& AliveToken() const { return alive_; }
  // True from Destroy() until the object is freed at the end of the frame.
  bool IsDestroying() const { return destroying_; }

 protected:
  bool destroying_ = false;

 private:
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

inline const std::shared_ptr<char>& TokenOf(const Object* o) { return o->AliveToken(); }

// Holds T* (an Object, or a Transform, which lives as long as its object) without owning it.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) token_ = TokenOf(p);
  }
  template <class U>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.Get())) {}

  T* Get() const { return ptr_ && !token_.expired() ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  // It was given a target and that target is gone (a Ref never set is not gone, just empty).
  bool IsGone() const { return ptr_ && token_.expired(); }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  void Reset() { *this = Ref(); }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<char> token_;
};

}  // namespace rb
