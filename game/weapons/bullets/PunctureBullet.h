#pragma once
// The physical bullet of SimpleGun: on every contact it damages the voxel model it touches,
// each model at most once however often it touches it.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

class Rigidbody;

class PunctureBullet : public Component {
 public:
  float collisionScale = 1.f;
  int impactSize = 1;
  Ref<Rigidbody> rb;
  float lifeTime = 8.f;  // seconds before the spent bullet goes (0: it stays)
  std::vector<Ref<Component>> impactList;  // the models already damaged

  void Reflect(Fields& f) override;
  void Start() override;
  void OnCollisionEnter(const Collision& c) override;
};

}  // namespace rb
