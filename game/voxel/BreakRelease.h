#pragma once
// The scene's reaction to a break point: when the BreakCallback next to this component breaks
// (a watched face of the model has been cut free), every support listed in `release` gives way at
// once, as if it had taken all the damage it can take. A lamp's shade held over the pole's top, a
// shelf board resting on the frame or a table leg under its top are released this way; the
// supports then pass their shock on through their own `dependBy`.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

class HybridRigidBody;

class BreakRelease : public Component {
 public:
  void Reflect(Fields& f) override;
  void Start() override;
  void OnDestroy() override;

  std::vector<Ref<HybridRigidBody>> release;

  // Makes every listed support give way (those already gone are skipped).
  void Release();

 private:
  Ref<Component> watched_;  // the BreakCallback subscribed to
};

}  // namespace rb
