#pragma once
// A scene object: name, layer, active flag, a Transform and components. Objects are owned by
// their scene; destroy them with Destroy(), never delete.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace rb {

class Scene;

class GameObject : public Object {
 public:
  explicit GameObject(std::string n = "GameObject");
  ~GameObject() override;

  std::string name;
  std::string tag;
  int layer = 0;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene* scene() const { return scene_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  template <class T, class... A>
  T* AddComponent(A&&... a) {
    auto c = std::make_unique<T>(std::forward<A>(a)...);
    T* raw = c.get();
    AddComponent(std::move(c));
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> c);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->IsDestroying())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->IsDestroying())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* c : transform_.children())
      if (T* t = c->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* c : transform_.children()) c->gameObject().GetComponentsInChildren<T>(out, includeInactive);
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    GetComponentsInChildren(out, includeInactive);
    return out;
  }
  // Searches this object, then its ancestors.
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Bumped whenever a component is added to or removed from any object (caches of what the
  // objects carry compare it).
  static std::uint64_t componentSetVersion() { return componentSetVersion_; }

  // Objects marked so move to the scene that survives scene loads (root objects only).
  void DontDestroyOnLoad();

  // Internal.
  int RootIndex() const;
  void OnParentChanged(bool wasActiveInHierarchy);
  // While an object tree is being built (scene load, Instantiate) its lifecycle calls wait
  // until the whole tree has its fields; FinishBuild then runs Awake and OnEnable.
  bool building = false;
  void ApplyActivation(bool active);  // runs Awake/OnEnable or OnDisable through the subtree

 private:
  friend class Engine;
  friend class Scene;
  friend class Component;
  void RemoveDestroyedComponents();

  Transform transform_;
  Scene* scene_ = nullptr;
  bool activeSelf_ = true;
  bool liveActive_ = false;  // last activation applied to components
  std::vector<std::unique_ptr<Component>> components_;
  static inline std::uint64_t componentSetVersion_ = 0;
};

template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}

// Creates a root object in the active scene (or under a parent).
GameObject* CreateObject(const std::string& name, Transform* parent = nullptr);
// Marks an object or component for destruction at the end of the frame (or after a delay in
// game seconds). Destroying an object destroys its children.
void Destroy(GameObject* obj, float delay = 0.f);
void Destroy(Component* c, float delay = 0.f);
void DestroyImmediate(GameObject* obj);

}  // namespace rb
