#pragma once
// The base of every launched projectile. Init places it at `from` and sends it toward `to` at
// `speed`. Projectiles made from a template have no pool and destroy their own object when
// their work is done; pooled ones go back to their pool.
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

class Pool;

class Bullet : public Component {
 public:
  Ref<Pool> pool;  // the pool it came from, if any

  virtual void Init(const glm::vec3& from, const glm::vec3& to, float speed) = 0;

 protected:
  // Back to the pool, or the object is destroyed when it has none.
  void Finish();
};

}  // namespace rb
