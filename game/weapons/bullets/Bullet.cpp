/*
 * Ends a projectile's life; a pool with autoReturn set gets no explicit Return.
 */
#include "game/weapons/bullets/Bullet.h"

#include "engine/core/GameObject.h"
#include "game/common/Pool.h"

namespace rb {

void Bullet::Finish() {
  if (Pool* p = pool.Get()) {
    if (!p->autoReturn) p->Return(&gameObject());
    return;
  }
  Destroy(&gameObject());
}

}  // namespace rb
