#pragma once
// The railgun's shot. Made at the muzzle when the player taps; grows while the finger is held
// (up to 4.5 s of charge); on release it blasts along the whole line at once, then flies to the
// target in 0.5 s and explodes there with a radius and strength raised by the charge.
// Blast targets are served at most two per frame.
#include "engine/assets/Asset.h"
#include "engine/core/Object.h"
#include "game/weapons/bullets/Bullet.h"

namespace rb {

class Template;
class Collider;

class RailBullet : public Bullet {
 public:
  static constexpr float kMaxCharge = 4.5f;
  static constexpr int kLineBuffer = 200;
  static constexpr int kImpactBuffer = 400;

  // Authored.
  float explosionRadius = 5.f;  // also the radius of the line blast
  int baseStrength = 5;         // also the strength of the line blast
  Ref<GameObject> bullet;          // the visible slug
  Ref<GameObject> chargeParticle;  // the glow at the muzzle
  AssetRef<Template> explodeParticle;

  // Run time.
  glm::vec3 from{0.f}, to{0.f};
  float chargePower = 0.f;
  float currentExplosionRadius = 0.f;
  int currentStrength = 0;

  void Reflect(Fields& f) override;
  void Init(const glm::vec3& from, const glm::vec3& to, float speed) override;
  void Charge();
  void Release();
  virtual void Explode();
  virtual void ExplodeOnDistance();

  bool released() const { return released_; }

 protected:
  // Shows the explosion effect made from explodeParticle (a visual and a sound only).
  virtual void StartExplodeEffect(GameObject& effect);

 private:
  Component* Host();
  bool released_ = false;
};

}  // namespace rb
