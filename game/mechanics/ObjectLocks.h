#pragma once
// Whether the shop holds an object template locked (a ragdoll the player has not bought). Scene
// pieces that place templates ask it so a locked product never turns up in a room. The
// composition root installs the game's answer; with none installed nothing is locked, which is
// where tests of the scene pieces start.
#include "engine/assets/SceneLoader.h"

namespace rb {

class ObjectLocks {
 public:
  virtual ~ObjectLocks() = default;
  virtual bool IsLocked(const Template& object) const = 0;

  // The installed answer, or one that locks nothing; never null.
  static const ObjectLocks& Current();
  // Not owned; null returns to locking nothing.
  static void Install(const ObjectLocks* locks);
};

}  // namespace rb
