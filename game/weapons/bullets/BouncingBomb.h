#pragma once
// A thrown bomb that bounces around the room: it turns back off an invisible wall in front of
// the camera, sticks to what it touches at its last bounce and explodes a moment later, or at
// its fail-safe whatever happens.
#include "engine/assets/Asset.h"
#include "game/weapons/bullets/RealWeapon.h"

namespace rb {

class Template;

class BouncingBomb : public RealWeapon {
 public:
  float delay = 2.f;
  float reflectDistance = 20.f;
  int maxBounce = 6;
  int bounceCount = 0;
  float startTime = 0.f;
  float minLifeTime = 4.f;
  AssetRef<Template> grenade;  // the blast

  void Reflect(Fields& f) override;
  void OnEnable() override;
  void FixedUpdate() override;
  bool IsAutoDestroy() const override { return false; }
  void OnContact(const Collision& c) override;
  void Explode();

  // The velocity after the wall `reflectDistance` in front of the camera: reflected about the
  // camera's forward when it heads back toward the camera inside that distance.
  static glm::vec3 WallBounce(const glm::vec3& velocity, const glm::vec3& position, const glm::vec3& cameraPosition,
                              const glm::vec3& cameraForward, float reflectDistance);

 private:
  bool exploded_ = false;
};

}  // namespace rb
