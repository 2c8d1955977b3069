#pragma once
// The quest screen: today's five quest cards (sorted by how far along they are, claimed ones
// last), the bar of claimed quests and the daily chests along it. It is rebuilt every time it is
// shown. Claiming a card or a chest pays the wallet; coins paid also go to "CoinsFromQuest".
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

class CurrencyItem;
class QuestItem;
class QuestController;

namespace ui {
class Button;
class RectTransform;
class Image;
class Text;
}  // namespace ui

// A small reward display: a picture and an amount.
class RewardItem : public Component {
 public:
  Ref<ui::Image> image;
  Ref<ui::Text> amountText;
  int amount = 0;

  void Reflect(Fields& f) override;
  void SetReward(const std::string& icon, int value);
};

// One chest on the quest bar: opens once `requiredQuestCount` quests of the day were claimed.
class DailyChest : public Component {
 public:
  // Authored.
  Ref<ui::Button> claimButton;
  Ref<GameObject> claimedContainer;
  int requiredQuestCount = 5;
  Ref<QuestController> questController;
  AssetRef<CurrencyItem> currencyItem;
  int rewardValue = 0;
  Ref<ui::Text> rewardValueText;
  Ref<ui::Text> requiredQuestCountText;
  Ref<ui::Image> rewardIcon;
  Ref<GameObject> background;  // the locked look
  // Run time.
  bool canClaim = false;

  void Reflect(Fields& f) override;
  void Start() override;
  void OnDestroy() override;

  void SetState(int doneQuestCount, QuestController* controller);
  // The claim button; nothing unless the chest can be claimed.
  void Claim();
  bool claimed() const { return claimed_; }

 private:
  void ShowReward();
  bool claimed_ = false;
  bool listening_ = false;
};

// One quest card.
class QuestItemView : public Component {
 public:
  // Authored displays.
  Ref<ui::Image> icon;
  Ref<ui::Text> questName;
  Ref<ui::Image> rewardsIcon;
  Ref<GameObject> rewardsBackground;
  Ref<ui::Text> rewardValue;
  Ref<ui::Text> progressText;
  Ref<ui::Image> progressFill;
  Ref<ui::Button> claimButton;
  Ref<ui::Button> goButton;
  Ref<GameObject> claimedContainer;
  Ref<ui::Text> rewardText;
  Ref<ui::Text> claimButtonText;
  Ref<ui::Image> claimButtonIcon;
  Ref<ui::Image> background;
  Ref<ui::Image> rewardBackground;
  Ref<ui::Image> rewardIcon;
  // The looks (this game's sprites are flat colours).
  glm::vec4 gemColor{0.55f, 0.85f, 1.f, 1.f};
  glm::vec4 coinColor{1.f, 0.85f, 0.3f, 1.f};
  glm::vec4 gemRewardBGSprite{0.16f, 0.27f, 0.45f, 1.f};
  glm::vec4 coinRewardBGSprite{0.42f, 0.31f, 0.1f, 1.f};
  glm::vec4 weaponSprite{0.2f, 0.24f, 0.36f, 1.f};
  glm::vec4 ragdollSprite{0.33f, 0.2f, 0.3f, 1.f};
  glm::vec4 mapSprite{0.18f, 0.32f, 0.24f, 1.f};
  glm::vec4 shopSprite{0.36f, 0.28f, 0.16f, 1.f};
  glm::vec4 claimedBackground{0.22f, 0.22f, 0.22f, 1.f};

  // Run time.
  QuestItem* questItem = nullptr;
  QuestController* controller = nullptr;
  int questIndex = 0;
  float progressFillAmount = 0.f;

  void Reflect(Fields& f) override;
  void OnDestroy() override;

  void Init(QuestItem* quest, int index, QuestController* owner);
  void ClaimReward();
  void Go();
  // Stored progress clamped to [-1, Goal].
  int Progress() const;
  bool IsClaimed() const { return Progress() < 0; }
  bool IsCompleted() const;
  // Which look the background got: "claimed", "weapon", "ragdoll", "shop" or "map".
  const std::string& backgroundLook() const { return look_; }

 private:
  std::string look_;
  bool listening_ = false;
};

class QuestController : public Component {
 public:
  static QuestController* Instance() { return instance_.Get(); }

  // Authored.
  Ref<ui::RectTransform> dailyQuestContainer;
  std::string questItemViewPrefab = "templates/ui/quest_card.json";
  std::vector<Ref<DailyChest>> dailyChests;
  Ref<ui::Image> dailyQuestProgress;

  void Reflect(Fields& f) override;
  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;

  void InitView();
  void ClaimChest(DailyChest* chest);
  void ClaimReward(QuestItem* quest);

  // The cards in their shown order, and the bar's target fill.
  const std::vector<QuestItemView*>& cards() const { return cards_; }
  float barFill() const { return barFill_; }
  int claimedCount() const { return claimedCount_; }

 private:
  static inline Ref<QuestController> instance_;
  std::vector<QuestItemView*> cards_;
  float barFill_ = 0.f;
  int claimedCount_ = 0;
  bool started_ = false;
};

}  // namespace rb
