#pragma once
// Puts one of several objects at its place when it wakes, then removes itself. Spawners sharing a
// seedKey take consecutive seeds within one game, so each of them walks the list from its own
// start (37 entries on from its neighbour) and a room with several of them is not filled with the
// same piece. A spawner with a first-visit key places its default object the first time the
// player meets it. Objects the shop holds locked are skipped; two times in three the choice is
// redrawn among the unlocked entries, so rooms vary between visits. A small random yaw keeps
// repeated pieces from standing in step.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/common/Tuples.h"

namespace rb {

class RandomSpawner : public Component {
 public:
  // An object template and its rotation in Euler degrees.
  using Entry = NonNullTuple<AssetRef<Template>, glm::vec3>;

  static constexpr const char* FIRST_TIME = "firstTime";

  // Authored.
  std::string seedKey;
  Entry defaultFirstTime;
  std::string key;  // first-visit key; empty: no first-visit rule
  std::vector<Entry> objectList;
  float chaostic = 0.f;  // random yaw range, degrees either way
  int maxSeed = 1000;

  void Reflect(Fields& f) override;
  void Awake() override;

  // What this spawner placed (null before it woke or when it placed nothing).
  GameObject* spawned() const { return spawned_.Get(); }

  // The seeds handed out in this game, by seedKey.
  static const std::map<std::string, int>& Seeds() { return seeds_; }
  static void ResetSeeds() { seeds_.clear(); }

  // The walk over the list from seed i: entry (37 i + 37) mod n, then 37 entries on while the
  // entry is empty or locked and the seed is below maxSeed. Returns the index of the last entry
  // drawn (locked or not, when the seeds ran out), or -1 when nothing was drawn.
  static int DeterministicPick(int seed, const std::vector<Entry>& list, int maxSeed,
                               const std::function<bool(const Entry&)>& usable);

 private:
  bool IsLocked(const Entry& e) const;

  Ref<GameObject> spawned_;
  static inline std::map<std::string, int> seeds_;
};

}  // namespace rb
