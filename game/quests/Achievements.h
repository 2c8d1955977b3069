#pragma once
// Lifelong achievements: a running counter per achievement ("Progress_" + name) and the index
// of its next unclaimed milestone ("Milestone_" + name), both in the key-value store and written
// at once. Milestones are absolute thresholds of the one counter; claiming one pays its reward
// and makes the next current. Once every milestone is claimed the counter stops.
//
// The observer (long-lived, beside the quest observer) starts every achievement's counting; the
// screen lists a card per achievement, fullest first, with the Achievement red dot raised while
// any milestone waits to be claimed.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/common/Singleton.h"
#include "game/economy/Currency.h"
#include "game/economy/ProductType.h"

namespace rb {

class CurrencyItem;
namespace ui {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace ui

class AchivementBase : public Asset {
 public:
  struct MilestoneReward {
    AssetRef<CurrencyItem> currency;
    int amount = 0;
    void Reflect(Fields& f);
  };

  // Authored.
  std::string icon;
  std::vector<int> milestones;  // rising
  std::string achivementName;   // key part of the stored values
  std::string displayName;
  std::string descriptionPattern;  // {0}: the current milestone's value
  std::vector<MilestoneReward> milestoneRewards;  // one per milestone

  void Reflect(Fields& f) override;
  void OnLoaded() override;

  int CurrentProgress() const;
  int CurrentMilestone() const;
  // Every milestone claimed: no current one.
  bool AllClaimed() const { return CurrentMilestone() >= static_cast<int>(milestoneRewards.size()); }
  // The current milestone's value (the last one once all are claimed).
  int Goal() const;
  // Counter / current milestone, not clamped; -1 once all are claimed (such cards sort last).
  float CurrentProgressPercentage() const;
  bool CanClaim() const { return !AllClaimed() && CurrentProgress() >= Goal(); }
  std::string DisplayAchievementName() const;
  std::string DisplayDescription() const;

  // Adds to the counter (saturating); nothing once all are claimed.
  void UpdateProgressDelta(int delta);
  // Pays the current milestone and moves to the next; false (nothing paid) unless it is reached.
  bool Claim();
  virtual void StartObserve() = 0;
  void StopObserve() { listening_.clear(); }

 protected:
  std::vector<Connection> listening_;
};

class DestroyBlockAchivement : public AchivementBase {
 public:
  void StartObserve() override;
};
class DestroyRagdollAchivement : public AchivementBase {
 public:
  void StartObserve() override;
};
class SpendAchievement : public AchivementBase {
 public:
  Currency currency = Currency::Coin;
  void Reflect(Fields& f) override;
  void StartObserve() override;
};
class UnlockSomethingAchievement : public AchivementBase {
 public:
  ProductType productType = ProductType::Weapon;
  void Reflect(Fields& f) override;
  void StartObserve() override;
};

class AchivementObserver : public Singleton<AchivementObserver> {
 public:
  std::vector<AssetRef<AchivementBase>> achivements;

  void Reflect(Fields& f) override;
  void Start() override;
  void OnDestroy() override;
  void Init();
};

class AchievementController;

class AchivementItem : public Component {
 public:
  Ref<ui::Text> achivementName;
  Ref<ui::Text> achivementDescription;
  Ref<ui::Text> achivementProgress;
  Ref<ui::Image> icon;
  Ref<ui::Image> achivementProgressBar;
  Ref<ui::Image> rewardIcon;
  Ref<ui::Text> rewardAmount;
  Ref<ui::Button> claimButton;
  Ref<ui::Text> claimButtonText;
  Ref<ui::Image> claimButtonIcon;
  Ref<ui::Image> rewardIconBackground;
  Ref<ui::Image> background;
  glm::vec4 normalColor{0.2f, 0.24f, 0.36f, 1.f};
  glm::vec4 completedColor{0.2f, 0.4f, 0.26f, 1.f};
  glm::vec4 coinColor{1.f, 0.85f, 0.3f, 1.f};
  glm::vec4 gemColor{0.55f, 0.85f, 1.f, 1.f};
  glm::vec4 gemIconBackground{0.16f, 0.27f, 0.45f, 1.f};
  glm::vec4 coinIconBackground{0.42f, 0.31f, 0.1f, 1.f};

  // Run time.
  AchivementBase* achivement = nullptr;
  AchievementController* controller = nullptr;
  float progress = 0.f;

  void Reflect(Fields& f) override;
  void OnDestroy() override;
  void SetAchivement(AchivementBase* a);
  void Claim();

 private:
  bool listening_ = false;
};

class AchievementController : public Component {
 public:
  static AchievementController* Instance() { return instance_.Get(); }

  Ref<ui::RectTransform> achivementContainer;
  std::string achivementItemPrefab = "templates/ui/achievement_card.json";

  void Reflect(Fields& f) override;
  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;
  void InitView();

  const std::vector<AchivementItem*>& cards() const { return cards_; }

 private:
  static inline Ref<AchievementController> instance_;
  std::vector<AchivementItem*> cards_;
  bool started_ = false;
};

}  // namespace rb
