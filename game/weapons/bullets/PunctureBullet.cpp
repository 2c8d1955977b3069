/*
 * Resolves each contact to its voxel model, checks that model against the list of those already
 * hit and passes the damage on at a fixed strength of 1.
 */
#include "game/weapons/bullets/PunctureBullet.h"

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/voxel/IDestroyAble.h"

namespace rb {

RB_COMPONENT(PunctureBullet);

void PunctureBullet::Reflect(Fields& f) {
  f("collisionScale", collisionScale);
  f("impactSize", impactSize);
  f("rb", rb);
  f("lifeTime", lifeTime);
}

void PunctureBullet::Start() {
  // Spent bullets would pile up as bodies in the room.
  if (lifeTime > 0.f) Destroy(&gameObject(), lifeTime);
}

void PunctureBullet::OnCollisionEnter(const Collision& c) {
  if (!c.gameObject) return;
  IDestroyAble* t = FindDestroyAble(*c.gameObject);
  if (!t || !t->IsVoxelObject()) return;
  // The list holds component references, so the damage interface is cast across to its component.
  // A target that is not a component could not be remembered and gets no damage.
  auto* comp = dynamic_cast<Component*>(t);
  if (!comp) return;
  bool seen = std::any_of(impactList.begin(), impactList.end(), [&](const Ref<Component>& r) { return r == comp; });
  if (seen) return;
  impactList.push_back(Ref<Component>(comp));
  t->OnVoxelCollision(c, collisionScale, impactSize, 1.0f);
}

}  // namespace rb
