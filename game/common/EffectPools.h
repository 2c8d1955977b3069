#pragma once
// The named effect pools of a room, made from an authored list:
//
//   "effectPools": [{"name": "bullet", "effect": "templates/weapons/tracer.json", "size": 40},
//                   {"name": "lazer", "effect": "templates/weapons/laser_beam.json", "size": 1}]
//
// Every pool hands its copies out in rotation, so the newest use takes the oldest copy; a new
// family of effects (flame, silk, ...) is one more entry here and a name its weapon asks for.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"
#include "game/common/Pool.h"

namespace rb {

class Component;
class Template;

struct EffectPoolEntry {
  std::string name;
  AssetRef<Template> effect;
  int size = 1;  // copies made when the room starts

  template <class F>
  void Reflect(F& f) {
    f("name", name);
    f("effect", effect);
    f("size", size);
  }
};

class EffectPools {
 public:
  // Makes one pool per entry. An entry without a name or an effect, a repeated name or a size
  // below 1 is reported against `owner`'s authored list (a size is raised to 1); the rest are made.
  void Make(const std::vector<EffectPoolEntry>& entries, const Component& owner, const std::string& field);
  // The pool of that name, or null when the room has none.
  Pool* Get(std::string_view name) const;
  std::size_t size() const { return pools_.size(); }
  void Clear() { pools_.clear(); }

 private:
  std::map<std::string, std::unique_ptr<Pool>, std::less<>> pools_;
};

}  // namespace rb
