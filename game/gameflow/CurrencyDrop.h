#pragma once
// One flying coin or gem. Init launches it upwards (collider off so it clears the wreckage),
// lets it land after a second, and after three seconds turns it into a screen-space pickup that
// flies to its counter in one second; on arrival the reward callback runs, the receive sound
// plays and the drop is destroyed. A drop destroyed on the way (the room is left) pays nothing.
// While it flies to the counter its collider is off, so it cannot push anything in the room.
#include <functional>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

class CurrencyDrop : public Component {
 public:
  // Timings of the flight, in game seconds from Init.
  static constexpr float kLandAfter = 1.f;
  static constexpr float kPickupAfter = 3.f;
  static constexpr float kFlyToCounter = 1.f;
  static constexpr float kLaunchForce = 900.f;  // upwards, for one physics step

  Ref<GameObject> UICurrencyImage;  // shown once the drop flies to its counter
  Ref<GameObject> currencyModel;
  Ref<GameObject> Trail;
  AssetRef<AudioClip> receiveSFX;

  void Reflect(Fields& f) override;

  // Launches the drop; callback runs when it reaches targetPosition (screen pixels).
  void Init(std::function<void()> callback, glm::vec2 targetPosition);

  enum class Stage { Idle, Launched, Landing, ToCounter, Arrived };
  Stage stage() const { return stage_; }
  // Where the drop is on the screen while it flies to the counter.
  glm::vec2 screenPosition() const { return screen_; }

 private:
  void StartToCounter();
  void Arrive();
  void SetTrail(bool on);
  void SetCollider(bool on);

  std::function<void()> callback_;
  glm::vec2 target_{0.f};
  glm::vec2 screen_{0.f};
  Stage stage_ = Stage::Idle;
};

}  // namespace rb
