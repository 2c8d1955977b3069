/*
 * Flies bombs along tweens whose completion sets off the inherited blast, with the duration taken
 * from distance over speed. The falling bombs also shake the room's camera, once for the fall and
 * again on landing. The neutron star works on other bodies while it travels, through the physics
 * trigger callback.
 */
#include "game/weapons/bullets/FlyingBombs.h"

#include <exception>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/tween/Shortcuts.h"
#include "game/weapons/WeaponRoom.h"
#include "game/weapons/bullets/VoxelKinematic.h"

namespace rb {

RB_COMPONENT(Rocket);
RB_COMPONENT(Nuke);
RB_COMPONENT(MeteoriteBullet);
RB_COMPONENT(NeutronStar);

namespace {
// The direction must not be zero, as normalizing it would give NaN; callers check the length
// first. When it points almost straight up or down, +Y would be nearly parallel to it and the
// cross product would vanish, so +Z serves as the up hint instead.
glm::quat LookRotation(const glm::vec3& dir) {
  glm::vec3 f = glm::normalize(dir);
  glm::vec3 up = std::abs(f.y) > 0.999f ? glm::vec3(0.f, 0.f, 1.f) : glm::vec3(0.f, 1.f, 0.f);
  // Left-handed, +Z forward: the basis (right, up, forward) as columns.
  glm::vec3 r = glm::normalize(glm::cross(up, f));
  glm::vec3 u = glm::cross(f, r);
  return glm::quat_cast(glm::mat3(r, u, f));
}

glm::quat RandomRotation() {
  return EulerToQuat({Random::Range(0.f, 360.f), Random::Range(0.f, 360.f), Random::Range(0.f, 360.f)});
}
}  // namespace

namespace {
// Keeps the camera's shakes around where it stands. A shake tween starts from the pose it finds:
// one started while another runs (the blast after the fall, or the next meteorite) would take that
// pose, displaced, as its home and leave the camera there. So a new shake first ends the running
// one and puts the camera back.
class CameraShake : public Component {
 public:
  void Shake(float duration, float strength) {
    Transform& t = transform();
    if (tween_.IsActive()) {
      tween_.Kill();
      t.SetLocalPosition(rest_);
    } else {
      rest_ = t.localPosition();
    }
    Transform* tr = &t;
    glm::vec3 home = rest_;
    tween_ = DOShakePosition(t, duration, strength, 10, 90.f, false, false).OnComplete([tr, home] {
      tr->SetLocalPosition(home);
    });
  }
  // The completion callback holds a raw transform pointer, so the tween must not outlive the
  // camera it moves.
  void OnDestroy() override { tween_.Kill(); }

 private:
  Tween tween_;
  glm::vec3 rest_{0.f};
};
}  // namespace

void ShakeRoomCamera(float duration, float strength) {
  WeaponRoom* room = WeaponRoom::Current();
  Camera* cam = room ? room->MainCamera() : Camera::main();
  // A bomb with no speed has a flight time of 0, and its fall then asks for a shake of no length,
  // which ends here.
  if (!cam || duration <= 0.f) return;
  auto* shake = cam->GetComponent<CameraShake>();
  if (!shake) shake = cam->gameObject().AddComponent<CameraShake>();
  shake->Shake(duration, strength);
}

// --- Rocket --------------------------------------------------------------------------------

void Rocket::Reflect(Fields& f) {
  Grenade::Reflect(f);
  f("jumpForce", jumpForce);
}

void Rocket::Init(const glm::vec3& f, const glm::vec3& t, float speed) {
  from = f;
  to = t;
  float flight = FlightTime(from, to, speed);
  transform().SetPosition(from);
  transform().SetRotation(RandomRotation());
  // With the default 5, a target below the start gets a jump height of 5, while a level or higher
  // one gets -5, which bends the arc downward.
  float height = to.y < from.y ? jumpForce : -jumpForce;
  DOJump(transform(), to, height, 1, flight).SetEase(Ease::InQuad).SetTarget(this).OnComplete([this] { Explode(); });
  glm::vec3 d = to - from;
  // The turn from the random starting rotation to the line of flight ends before impact: a 2 s
  // flight has it done after 1.8 s. Equal start and target give no direction, so the turn is left
  // out.
  if (glm::length(d) > 0.00001f)
    DORotateQuaternion(transform(), LookRotation(d), 0.9f * flight).SetEase(Ease::Linear);
}

// --- Nuke and meteorite --------------------------------------------------------------------

void Nuke::Fall(const glm::vec3& f, const glm::vec3& t, float speed, bool faceTarget) {
  from = f;
  to = t;
  float flight = FlightTime(from, to, speed);
  transform().SetPosition(from);
  transform().SetLocalScale(glm::vec3(0.f));
  DOScale(transform(), 1.f, 0.5f);
  glm::vec3 d = to - from;
  if (faceTarget && glm::length(d) > 0.00001f) transform().SetRotation(LookRotation(d));
  ShakeRoomCamera(flight, 0.05f);
  DOMove(transform(), to, flight).SetEase(Ease::InSine).SetTarget(this).OnComplete([this] {
    // The hard shake comes second and replaces whatever is left of the fall's shake; CameraShake
    // returns the camera to its rest position first, so the two do not add up.
    Explode();
    ShakeRoomCamera(0.5f, 0.8f);
  });
}

// The nuke keeps the rotation it was made with; the meteorite is turned to face its target.
void Nuke::Init(const glm::vec3& f, const glm::vec3& t, float speed) { Fall(f, t, speed, false); }
void MeteoriteBullet::Init(const glm::vec3& f, const glm::vec3& t, float speed) { Fall(f, t, speed, true); }

// --- Neutron star --------------------------------------------------------------------------

void NeutronStar::Reflect(Fields& f) {
  Grenade::Reflect(f);
  f("force", force);
}

void NeutronStar::Init(const glm::vec3& f, const glm::vec3& t, float speed) {
  from = f;
  to = t;
  transform().SetPosition(from);
  DOMove(transform(), to, FlightTime(from, to, speed)).SetEase(Ease::OutSine).SetTarget(this).OnComplete([this] {
    Explode();
  });
}

glm::vec3 NeutronStar::FieldAcceleration(const glm::vec3& star, const glm::vec3& bodyPosition, float force) {
  glm::vec3 delta = star - bodyPosition;
  float len = glm::length(delta);
  glm::vec3 u = len <= 0.00001f ? glm::vec3(0.f) : delta / len;
  // Along the line to the star this comes to force * (1 - distance). With force 500, a body 0.5
  // away is pulled with 250, one at exactly 1 feels nothing, and one 3 away is pushed off with
  // 1000. At the star's centre u is zero, so the result is practically zero too.
  return force * (u - delta);
}

void NeutronStar::OnTriggerStay(Collider* other) {
  try {
    if (!other) return;
    Rigidbody* body = other->attachedRigidbody();
    if (!body) return;
    // A kinematic body does not respond to forces, so the release has to come before the push.
    // Acceleration mode leaves mass out, so light and heavy bodies are moved alike.
    if (body->isKinematic()) ReleaseKinematicVoxelBody(*body);
    body->AddForce(FieldAcceleration(transform().position(), body->position(), force), ForceMode::Acceleration);
  } catch (const std::exception& e) {
    Log::Error("neutron star field: ", e.what());
  }
}

}  // namespace rb
