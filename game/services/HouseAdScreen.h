#pragma once
// Draws the house network's ads: the full-screen interstitial (close button after a countdown),
// the rewarded ad (a bar fills while it is watched; closing early forfeits the reward), the
// app-open ad and the banner strip along the bottom of the screen. The art is generated here,
// from the game's own palette. Lives on the global data object's services canvas; draws nothing
// when the ad network is not the house network.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

struct Texture;
class HouseAdNetwork;
namespace ui {
class Text;
class Image;
class Button;
class ScreenPanel;
}  // namespace ui

class HouseAdScreen : public Component {
 public:
  void Start() override;
  void LateUpdate() override;

  // The generated picture of a house ad (a wall of coloured voxels with a hole blown in it).
  static std::shared_ptr<Texture> MakeArt(int seed);

  // What the screen shows now (tests and the dump): empty when no ad is up.
  const std::string& headline() const { return headline_; }
  bool closeShown() const;
  bool bannerShown() const;

 private:
  HouseAdNetwork* Network() const;
  void OnClose();
  void OnAdTapped();
  void Build();

  GameObject* full_ = nullptr;
  GameObject* banner_ = nullptr;
  Ref<ui::Text> title_, body_, timer_, closeLabel_, notice_;
  Ref<ui::Image> art_, bar_, barBack_;
  Ref<ui::Button> close_, adBody_;
  std::string headline_;
  int lastFormat_ = -1;
};

// The privacy consent form on first start: asks the consent service whether consent is needed,
// loads the form and shows it when it is; the player's answer is stored and handed to the ad
// network (personalised ads or not). Once answered it is not shown again.
class ConsentForm : public Component {
 public:
  void Start() override;
  void LateUpdate() override;

  bool shown() const;
  // The player's choice (the two buttons).
  void Answer(bool allowPersonalised);

 private:
  void LoadForm();
  void Build();
  GameObject* panel_ = nullptr;
};

}  // namespace rb
