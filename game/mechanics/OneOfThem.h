#pragma once
// Keeps one of several objects, drawn with equal chances when it wakes, and removes the rest:
// the entries of objectList when it has any, else the children of its own object. The others
// are switched off before they wake, so a model that is not kept never builds or counts into the
// room's voxels. The component itself goes 2 s later.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

class OneOfThem : public Component {
 public:
  std::vector<Ref<GameObject>> objectList;

  void Reflect(Fields& f) override;
  void Awake() override;

  // The object kept (null when there was nothing to choose from).
  GameObject* kept() const { return kept_.Get(); }

 private:
  Ref<GameObject> kept_;
};

}  // namespace rb
