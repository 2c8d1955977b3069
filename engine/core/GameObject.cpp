/*
 * Carries activation, parenting and destruction requests through the object tree. A component gets
 * Awake once, recorded in awoken_, and is switched on after that only while its object and the
 * object's ancestors are active. AddComponent does this at once on an active object; otherwise
 * ApplyActivation does it later, walking the subtree from SetActive or OnParentChanged. While
 * building is set, those callers hold back the callbacks but still update flags, component lists
 * and scene ownership. The free functions at the end ignore null and pass the work to the engine.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace rb {

GameObject::GameObject(std::string n) : name(std::move(n)), transform_(this) {}

GameObject::~GameObject() = default;

// Walks from this object up to its root, so a single inactive ancestor makes the result false even
// when activeSelf_ is true here.
bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject().activeSelf_) return false;
  return true;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = this;
  raw->transform_ = &transform_;
  components_.push_back(std::move(c));
  ++componentSetVersion_;
  if (!building && activeInHierarchy()) {
    raw->awoken_ = true;
    raw->Awake();
    // Awake may have disabled or destroyed the component or deactivated the object, so all three
    // are checked again before enabling.
    if (raw->enabled_ && !raw->IsDestroying() && activeInHierarchy()) raw->SetEnabledState(true);
  }
  return raw;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool before = activeInHierarchy();
  activeSelf_ = active;
  bool after = activeInHierarchy();
  // Callbacks run only when the effective state flips: under an inactive parent, before and after
  // are both false and only the flag changes.
  if (before != after && !building) ApplyActivation(after);
}

void GameObject::ApplyActivation(bool active) {
  if (active) {
    // A child switched off by itself stays off when its parent comes on, and its whole subtree is
    // skipped.
    if (!activeSelf_) return;
    liveActive_ = true;
    // Awake before OnEnable for every component of this object, then the children.
    for (std::size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (!c->awoken_ && !c->IsDestroying()) {
        c->awoken_ = true;
        c->Awake();
      }
      // Later components not yet awoken keep awoken_ false, so a later activation still wakes
      // them.
      if (!activeInHierarchy()) return;  // Awake deactivated us
      if (c->enabled_ && !c->IsDestroying()) c->SetEnabledState(true);
    }
    auto kids = transform_.children();
    for (Transform* t : kids) t->gameObject().ApplyActivation(true);
  } else {
    liveActive_ = false;
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->SetEnabledState(false);
    auto kids = transform_.children();
    for (Transform* t : kids) t->gameObject().ApplyActivation(false);
  }
}

void GameObject::OnParentChanged(bool wasActive) {
  if (scene_) {
    if (transform_.parent()) {
      scene_->RemoveRoot(this);
      Scene* ps = transform_.parent()->gameObject().scene_;
      if (ps && ps != scene_) {
        // Moving under an object of another scene moves ownership of the subtree with it.
        std::vector<GameObject*> subtree;
        std::function<void(GameObject*)> walk = [&](GameObject* g) {
          subtree.push_back(g);
          for (Transform* c : g->transform_.children()) walk(&c->gameObject());
        };
        walk(this);
        // The subtree is listed in full before the first transfer, so the walk never runs over a
        // half-moved tree.
        for (GameObject* g : subtree) ps->Adopt(g->scene_->Release(g));
      }
    } else {
      scene_->AddRoot(this);
    }
  }
  bool now = activeInHierarchy();
  if (building) return;
  // The parent link has already changed here, so the earlier state has to come from the caller.
  if (now != wasActive) ApplyActivation(now);
  // Tell the subtree (colliders find their new body). Components added by a callback are not
  // called, and an object destroyed in a callback ends its own part of the walk.
  std::function<void(GameObject*)> notify = [&](GameObject* g) {
    Ref<GameObject> alive(g);
    std::vector<Ref<Component>> comps;
    for (auto& c : g->components_) comps.emplace_back(c.get());
    for (auto& r : comps)
      if (Component* c = r.Get(); c && !c->IsDestroying()) c->OnTransformParentChanged();
    if (!alive) return;
    std::vector<Ref<GameObject>> kids;
    for (Transform* k : g->transform_.children()) kids.emplace_back(&k->gameObject());
    for (auto& k : kids)
      if (GameObject* child = k.Get()) notify(child);
  };
  notify(this);
}

int GameObject::RootIndex() const {
  if (!scene_) return 0;
  auto& r = scene_->roots_;
  // An object missing from roots_, such as a child, yields the list's size: with 5 roots, the
  // result is 5.
  return static_cast<int>(std::find(r.begin(), r.end(), this) - r.begin());
}

// Called on a child, this moves the entire tree from its root down; a tree already in the
// persistent scene is left alone.
void GameObject::DontDestroyOnLoad() {
  if (!Engine::Exists()) return;
  Transform& root = transform_.root();
  Engine& e = Engine::Get();
  GameObject* r = &root.gameObject();
  if (r->scene_ == &e.persistentScene()) return;
  std::vector<GameObject*> subtree;
  std::function<void(GameObject*)> walk = [&](GameObject* g) {
    subtree.push_back(g);
    for (Transform* c : g->transform_.children()) walk(&c->gameObject());
  };
  walk(r);
  r->scene_->RemoveRoot(r);
  for (GameObject* g : subtree) e.persistentScene().Adopt(g->scene_->Release(g));
  e.persistentScene().AddRoot(r);
}

void GameObject::RemoveDestroyedComponents() {
  // Bumped even when nothing gets erased, which costs caches at most a needless refresh.
  ++componentSetVersion_;
  components_.erase(std::remove_if(components_.begin(), components_.end(),
                                   [](const std::unique_ptr<Component>& c) { return c->IsDestroying(); }),
                    components_.end());
}

GameObject* CreateObject(const std::string& name, Transform* parent) {
  return Engine::Get().NewObject(name, parent);
}
void Destroy(GameObject* obj, float delay) {
  if (obj) Engine::Get().MarkDestroy(obj, delay);
}
void Destroy(Component* c, float delay) {
  if (c) Engine::Get().MarkDestroy(c, delay);
}
void DestroyImmediate(GameObject* obj) {
  if (obj) Engine::Get().DestroyNow(obj);
}

}  // namespace rb
