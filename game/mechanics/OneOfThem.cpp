#include "game/mechanics/OneOfThem.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"

namespace rb {

RB_COMPONENT(OneOfThem);

void OneOfThem::Reflect(Fields& f) { f("objectList", objectList); }

namespace {
void Remove(GameObject* g) {
  g->SetActive(false);  // before it wakes, when it has not yet
  Destroy(g);
}
}  // namespace

void OneOfThem::Awake() {
  std::vector<GameObject*> candidates;
  if (!objectList.empty()) {
    for (auto& r : objectList) candidates.push_back(r.Get());  // a dead entry can be drawn, as authored
  } else {
    for (Transform* t : transform().children()) candidates.push_back(&t->gameObject());
  }
  if (!candidates.empty()) {
    const int keep = Random::Range(0, int(candidates.size()));
    GameObject* kept = candidates[std::size_t(keep)];
    // Last to first, as a list of children is emptied.
    for (int i = int(candidates.size()) - 1; i >= 0; --i)
      if (i != keep && candidates[std::size_t(i)] && candidates[std::size_t(i)] != kept)
        Remove(candidates[std::size_t(i)]);
    if (kept) {
      kept->SetActive(true);
      kept_ = Ref<GameObject>(kept);
    }
  }
  Destroy(this, 2.f);
}

}  // namespace rb
