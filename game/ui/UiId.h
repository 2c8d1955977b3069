#pragma once
// A stable name for a widget that scripts (and tools) can press: "menu/play", "room/menu".
// Names are paths of lower-case words; they stay the same when the layout or the labels change.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace rb {

class UiId : public Component {
 public:
  std::string id;

  void Reflect(Fields& f) override;

  // Every live (not destroyed) object carrying this id, in the order the scenes hold them:
  // the active scene first, then the objects that survive scene loads.
  static std::vector<UiId*> FindAll(const std::string& id);
  // The ids of live objects, sorted (for errors that list what could be pressed).
  static std::vector<std::string> KnownIds();
};

}  // namespace rb
