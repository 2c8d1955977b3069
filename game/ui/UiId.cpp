/*
 * Finds tagged widgets by walking the active and persistent scenes afresh on each call, so there
 * is no registry to keep up to date. Both lookups share EachLive, which skips objects and
 * components being destroyed.
 */
#include "game/ui/UiId.h"

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace rb {

RB_COMPONENT(UiId);

void UiId::Reflect(Fields& f) { f("id", id); }

namespace {

template <class F>
void EachLive(F&& fn) {
  Engine& e = Engine::Get();
  for (Scene* scene : {&e.activeScene(), &e.persistentScene()})
    scene->ForEach([&](GameObject& g) {
      if (g.IsDestroying()) return;
      for (UiId* u : g.GetComponents<UiId>())
        if (!u->IsDestroying()) fn(*u);
    });
}

}  // namespace

std::vector<UiId*> UiId::FindAll(const std::string& id) {
  std::vector<UiId*> out;
  EachLive([&](UiId& u) {
    if (u.id == id) out.push_back(&u);
  });
  return out;
}

std::vector<std::string> UiId::KnownIds() {
  std::vector<std::string> out;
  EachLive([&](UiId& u) {
    // Unlike FindAll, this leaves out objects that are inactive in the hierarchy.
    if (!u.id.empty() && u.gameObject().activeInHierarchy()) out.push_back(u.id);
  });
  // std::unique drops only adjacent repeats, so the sort must come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace rb
