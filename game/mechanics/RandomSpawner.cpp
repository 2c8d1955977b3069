#include "game/mechanics/RandomSpawner.h"

#include "engine/assets/Diagnostics.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/FreshStart.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "game/common/StoredKeys.h"
#include "game/mechanics/ObjectLocks.h"

namespace rb {

RB_COMPONENT(RandomSpawner);

RB_FRESH_START(RandomSpawnerSeeds) { RandomSpawner::ResetSeeds(); }

void RandomSpawner::Reflect(Fields& f) {
  f("seedKey", seedKey);
  f("defaultFirstTime", defaultFirstTime);
  f("key", key);
  f("objectList", objectList);
  f("chaostic", chaostic);
  f("maxSeed", maxSeed);
}

bool RandomSpawner::IsLocked(const Entry& e) const { return e.Item1 && ObjectLocks::Current().IsLocked(*e.Item1); }

int RandomSpawner::DeterministicPick(int seed, const std::vector<Entry>& list, int maxSeed,
                                     const std::function<bool(const Entry&)>& usable) {
  if (list.empty()) return -1;  // nothing to draw from
  const long long n = static_cast<long long>(list.size());
  long long a = 37LL * seed + 37;
  int picked = -1;
  for (int i = seed; (picked < 0 || !usable(list[std::size_t(picked)])) && i < maxSeed; ++i) {
    picked = static_cast<int>(((a % n) + n) % n);
    a += 37;
  }
  return picked;
}

void RandomSpawner::Awake() {
  if (maxSeed < 1) {
    Diagnostics::Report(*this, "maxSeed", "must be at least 1; using 1");
    maxSeed = 1;
  }
  // One seed sequence per key: the first spawner of a key draws, the next ones count on from it.
  int i = Random::Range(0, maxSeed);
  if (auto it = seeds_.find(seedKey); it != seeds_.end())
    i = ++it->second;
  else
    seeds_[seedKey] = i;

  Entry choice = defaultFirstTime;
  if (key.empty() || Read(StoredKeys::FirstTimeSpawn, key) != 0) {
    auto usable = [this](const Entry& e) { return e.Item1 && !IsLocked(e); };
    int picked = DeterministicPick(i, objectList, maxSeed, usable);
    choice = picked >= 0 ? objectList[std::size_t(picked)] : Entry{};
  } else {
    Write(StoredKeys::FirstTimeSpawn, key, 1);
  }

  // Two times in three the room is dealt again, among what the player may see.
  if (Random::Range(0, 3) > 0) {
    std::vector<const Entry*> unlocked;
    for (const Entry& e : objectList)
      if (!IsLocked(e)) unlocked.push_back(&e);
    // With everything locked there is nothing fair to redraw; the walk's choice stands.
    if (!unlocked.empty()) choice = *unlocked[std::size_t(Random::Range(0, int(unlocked.size())))];
  }

  if (!choice.Item1) return;  // nothing to place: the spawner stays and spawns nothing
  const float yaw = Random::Range(-chaostic, chaostic);
  const glm::quat rotation =
      EulerToQuat(choice.Item2) * transform().rotation() * EulerToQuat(glm::vec3(0.f, yaw, 0.f));
  GameObject* obj = Instantiate(*choice.Item1, transform().position(), rotation, transform().parent());
  spawned_ = Ref<GameObject>(obj);
  Destroy(&gameObject());
}

}  // namespace rb
