#include "game/weapons/bullets/RagdollEgg.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"

namespace rb {

RB_COMPONENT(RagdollEgg);

void RagdollEgg::Reflect(Fields& f) {
  f("explodeZone", explodeZone);
  f("rb", rb);
  f("didCreate", didCreate);
}

void RagdollEgg::Init(const glm::vec3& /*from*/, const glm::vec3& to, float /*speed*/) {
  if (glm::distance(transform().position(), to) > 0.00001f) transform().LookAt(to);
  // A continuous force over one physics step; physics does the rest.
  if (Rigidbody* body = rb.Get()) body->AddForce(transform().forward() * kLaunchForce, ForceMode::Force);
}

void RagdollEgg::OnCollisionEnter(const Collision&) {
  if (didCreate) return;
  didCreate = true;
  // The zone is left as it is: its template decides how it plays.
  if (explodeZone) Instantiate(*explodeZone, transform().position(), glm::quat(1.f, 0.f, 0.f, 0.f));
  gameObject().SetActive(false);
  Destroy(&gameObject());
}

}  // namespace rb
