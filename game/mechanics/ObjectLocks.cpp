/*
 * Holds one global pointer to the installed lock rule and falls back to a constant object that
 * locks nothing, so Current can return a reference.
 */
#include "game/mechanics/ObjectLocks.h"

#include "engine/core/FreshStart.h"

namespace rb {

namespace {
class NothingLocked : public ObjectLocks {
 public:
  bool IsLocked(const Template&) const override { return false; }
};
const NothingLocked kNothingLocked;
const ObjectLocks* g_locks = nullptr;
}  // namespace

RB_FRESH_START(ObjectLocks) { g_locks = nullptr; }

const ObjectLocks& ObjectLocks::Current() { return g_locks ? *g_locks : kNothingLocked; }

void ObjectLocks::Install(const ObjectLocks* locks) { g_locks = locks; }

}  // namespace rb
