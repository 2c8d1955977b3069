#pragma once
// The lucky spin screen. While idle the wheel turns slowly backwards. A spin (paid, for a
// rewarded ad, or free once every 23 hours) draws the prize by weight first, then turns the wheel
// minRoll full turns forward and stops with the pointer inside the drawn prize's slice. The prize
// is paid when the wheel stops, or at once when the screen is closed during the turn.
//
// Slice i is laid out by Init so that a wheel angle of slice * i + half (degrees, the wheel turning
// counter-clockwise on screen) brings its centre under the pointer at the top of the wheel.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "game/economy/Currency.h"
#include "game/economy/CurrencyItem.h"
#include "game/quests/SpinRewardData.h"

namespace rb {

class GameObject;
class NotEnoughResourcePanel;
class SpinRewardItem;
namespace ui {
class Button;
class Image;
class Text;
class RectTransform;
}  // namespace ui

class SpinController : public Component {
 public:
  static constexpr float kFreeSpinHours = 23.f;
  static constexpr float kIdleTurnSeconds = 15.f;
  static constexpr float kRestartIdleSeconds = 5.f;
  static constexpr float kMarginDegrees = 6.f;

  // Authored.
  Ref<ui::RectTransform> spinBoard;
  std::vector<AssetRef<SpinRewardData>> spinRewardDatas;
  std::vector<Ref<SpinRewardItem>> spinRewardItems;
  float sliceRadius = 180.f;  // how far from the wheel's centre the slices' icons sit
  Ref<ui::Image> rewardModel;
  Ref<ui::Image> rewardIcon;
  Ref<ui::Text> rewardText;
  Ref<GameObject> rewardPanel;
  int price = 50;
  Ref<ui::Text> priceText;
  AssetRef<CurrencyItem> currency;
  Ref<ui::Button> spinButton;
  Ref<ui::Button> adButton;
  Ref<ui::Button> freeButton;
  Ref<ui::Button> closeRewardButton;
  Ref<ui::RectTransform> coinCurrencyUI;
  Ref<ui::RectTransform> gemCurrencyUI;
  int minRoll = 3;
  Ref<ui::Image> visualFXTemplate;
  int visualFXCount = 10;
  // Opened by a paid spin the wallet cannot pay. The spin button stays clickable so the press
  // answers; its price turns red while the wallet is short.
  Ref<NotEnoughResourcePanel> notEnoughPanel;
  glm::vec4 priceColor{1.f, 1.f, 1.f, 1.f};
  glm::vec4 shortPriceColor{0.86f, 0.16f, 0.16f, 1.f};
  // Played through the interface sound player: a tick each time a slice passes the pointer
  // during a spin, and the win when the wheel stops.
  AssetRef<AudioClip> tickSound;
  AssetRef<AudioClip> winSound;

  // Run time.
  int choosenRewardIndex = -1;

  void Reflect(Fields& f) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void SpinByCurrency();
  void SpinByAd();
  void SpinByFree();
  void HideReward();
  void Spin();
  SpinRewardData* GetRandomByRate() const;
  void ReceiveReward();
  void ShowReward(SpinShopItemReward& reward);
  void ShowReward(SpinCurrencyReward& reward);
  void Init();

  // The draw with a given r in [0, sum of rates]: prizes ordered by rate, largest first (ties in
  // list order), the first whose running sum reaches r; the first of that order when none does.
  static SpinRewardData* PickByRate(const std::vector<SpinRewardData*>& prizes, float r);
  // Where the wheel stops for prize b of n: minRoll full turns, then b slices, half a slice and
  // the jitter (kept at least kMarginDegrees inside the slice by the caller).
  static float TargetAngle(int n, int b, int minRoll, float jitter);

  // The wheel's angle (degrees, counter-clockwise), as set by the turns; not wrapped.
  float WheelAngle() const { return angle_; }
  // Whether a free spin is due now (more than 23 hours since the last one).
  static bool FreeSpinReady();
  // The moment the next free spin is due, in local-clock ticks (now when due).
  static std::int64_t NextFreeSpinTicks();
  // What the last paid prize was (its asset path and amount), for dumps; empty before any.
  const std::string& LastPrize() const { return lastPrize_; }
  int LastPrizeAmount() const { return lastPrizeAmount_; }
  bool Spinning() const { return choosenRewardIndex != -1; }
  // Slice boundaries the spins have passed under the pointer so far (each frame that passes any
  // plays one tick).
  int TicksPlayed() const { return ticks_; }
  // Whether the wallet holds the price of a paid spin.
  bool CanPay() const;

 private:
  void SetAngle(float deg);
  void StartIdle();
  void StopWheel();
  void RefreshSpinButton();
  void RefreshFreeButton();
  void OnCurrencyChange(Currency, int);
  void FlyIcons(const SpinCurrencyReward& reward);
  void ShowPanel(const std::string& text);
  std::vector<SpinRewardData*> Prizes() const;
  int SliceCount() const;

  float angle_ = 0.f;
  bool ticking_ = false;
  bool reportedMismatch_ = false;
  int lastTickSlice_ = 0;
  int ticks_ = 0;
  Tween wheelTween_;
  Tween autoRotate;  // the pending restart of idle turning
  Tween panelFade_;
  std::string lastPrize_;
  int lastPrizeAmount_ = 0;
  std::vector<Ref<ui::Button>> wired_;
};

// One slice of the wheel: the prize's picture and amount.
class SpinRewardItem : public Component {
 public:
  Ref<ui::Image> icon;
  Ref<ui::Text> rewardAmount;

  void Reflect(Fields& f) override;
  void Init(SpinRewardData* data);
  SpinRewardData* spinRewardData() const { return data_; }

 private:
  SpinRewardData* data_ = nullptr;  // an asset: lives as long as the database
};

// A decoration that turns by (xAngle, yAngle, zAngle) degrees a second and keeps the objects of
// lockRotationsObject upright while it does.
class SpinObject : public Component {
 public:
  float xAngle = 0.f, yAngle = 0.f, zAngle = 0.f;
  std::vector<Ref<GameObject>> lockRotationsObject;
  bool isSpinning = true;

  void Reflect(Fields& f) override;
  void Update() override;
  void StopSpinning() { isSpinning = false; }
};

}  // namespace rb
