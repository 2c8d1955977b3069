/*
 * Turns authored entries into named pools and looks them up again. A faulty entry is reported and
 * then skipped or corrected, so the remaining ones still get their pools.
 */
#include "game/common/EffectPools.h"

#include "engine/assets/Diagnostics.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Component.h"

namespace rb {

void EffectPools::Make(const std::vector<EffectPoolEntry>& entries, const Component& owner, const std::string& field) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const EffectPoolEntry& e = entries[i];
    // Path of the entry for reports: field "pools" and index 2 give "pools/2", and the member name
    // is appended below.
    const std::string at = field + "/" + std::to_string(i);
    if (e.name.empty()) {
      Diagnostics::Report(owner, at + "/name", "an effect pool needs a name");
      continue;
    }
    if (!e.effect) {
      Diagnostics::Report(owner, at + "/effect", "effect pool \"" + e.name + "\" has no effect template");
      continue;
    }
    // The map outlasts this call, so a name taken by an earlier Make counts as a duplicate too.
    if (pools_.count(e.name)) {
      Diagnostics::Report(owner, at + "/name", "effect pool \"" + e.name + "\" is listed twice; the first is kept");
      continue;
    }
    int size = e.size;
    if (size < 1) {
      Diagnostics::Report(owner, at + "/size", "effect pool \"" + e.name + "\" needs at least one copy; using 1");
      size = 1;
    }
    auto pool = std::make_unique<Pool>();
    pool->Init(*e.effect, size, 20, true, true);
    pools_.emplace(e.name, std::move(pool));
  }
}

// An unknown name gives null; otherwise the map keeps ownership of the returned pool.
Pool* EffectPools::Get(std::string_view name) const {
  auto it = pools_.find(name);
  return it == pools_.end() ? nullptr : it->second.get();
}

}  // namespace rb
