/*
 * Climbs from an object through its parents to the first component offering the damage interface,
 * passing over components already being destroyed.
 */
#include "game/voxel/IDestroyAble.h"

#include "engine/core/GameObject.h"

namespace rb {

IDestroyAble* FindDestroyAble(GameObject& obj) {
  for (Transform* t = &obj.transform(); t; t = t->parent())
    for (auto& c : t->gameObject().components())
      if (!c->IsDestroying())
        if (auto* d = dynamic_cast<IDestroyAble*>(c.get())) return d;
  return nullptr;
}

}  // namespace rb
