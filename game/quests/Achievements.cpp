/*
 * Counts events from the game's signals into stored counters, pays out milestone rewards and shows
 * the result as a sorted list of cards. A signal handler passes its amount to UpdateProgressDelta,
 * which writes the counter and raises the Achievement dot once the current goal is reached. A
 * click on a card goes through AchivementItem::Claim to AchivementBase::Claim, which moves the
 * milestone index and pays, and then the whole screen is rebuilt. Progress lives in the key-value
 * store and not in the objects, so the cards, the observer and the achievements agree by reading
 * it afresh.
 */
#include "game/quests/Achievements.h"

#include <algorithm>
#include <climits>

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/common/Commons.h"
#include "game/common/SignalHub.h"
#include "game/common/StoredKeys.h"
#include "game/economy/CurrencyItem.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/gameflow/DestructProgress.h"
#include "game/quests/NotifyDot.h"

namespace rb {

RB_ASSET_KIND(AchivementBase);
RB_ASSET(DestroyBlockAchivement);
RB_ASSET(DestroyRagdollAchivement);
RB_ASSET(SpendAchievement);
RB_ASSET(UnlockSomethingAchievement);
RB_COMPONENT(AchivementObserver);
RB_COMPONENT(AchivementItem);
RB_COMPONENT(AchievementController);
RB_METHOD(AchivementItem, Claim);

// --- the achievement --------------------------------------------------------------------------

void AchivementBase::MilestoneReward::Reflect(Fields& f) {
  f("currency", currency);
  f("amount", amount);
}

void AchivementBase::Reflect(Fields& f) {
  f("icon", icon);
  f("milestones", milestones);
  f("achivementName", achivementName);
  f("displayName", displayName);
  f("descriptionPattern", descriptionPattern);
  f("milestoneRewards", milestoneRewards);
}

// Rejects bad data at load time because later code relies on it without checking: Goal indexes
// milestones, Claim indexes milestoneRewards with the same number and dereferences the currency. A
// change that loosens a check here needs a matching guard there.
void AchivementBase::OnLoaded() {
  if (achivementName.empty()) throw AssetError(assetPath, "/achivementName", "names the stored values; it cannot be empty");
  if (milestones.empty()) throw AssetError(assetPath, "/milestones", "needs at least one milestone");
  // Each threshold must be above the one before it. For {10, 50, 50} the error points at
  // /milestones/2, since 50 is not greater than 50.
  for (std::size_t i = 0; i < milestones.size(); ++i)
    if (milestones[i] <= 0 || (i > 0 && milestones[i] <= milestones[i - 1]))
      throw AssetError(assetPath, "/milestones/" + std::to_string(i), "milestones rise from above 0");
  // AllClaimed compares the index with the number of rewards while Goal uses the number of
  // milestones, so the two lists must have equal length for them to agree.
  if (milestoneRewards.size() != milestones.size())
    throw AssetError(assetPath, "/milestoneRewards", "needs one reward per milestone (" + std::to_string(milestones.size()) + ")");
  for (std::size_t i = 0; i < milestoneRewards.size(); ++i)
    if (!milestoneRewards[i].currency)
      throw AssetError(assetPath, "/milestoneRewards/" + std::to_string(i) + "/currency", "a reward needs its currency");
}

int AchivementBase::CurrentProgress() const { return Read(StoredKeys::AchievementProgress, achivementName); }
// A negative stored index is read as 0, so it can be used as a vector index once AllClaimed has
// been ruled out.
int AchivementBase::CurrentMilestone() const {
  return std::max(0, Read(StoredKeys::AchievementMilestone, achivementName));
}

int AchivementBase::Goal() const {
  // Without this, size - 1 below would be -1 and turn into a huge index.
  if (milestones.empty()) return 1;
  // The index equals the milestone count once all are claimed, so it is held at the last entry.
  // With {10, 50, 200} and index 3, k is min(3, 2) = 2 and the goal is 200.
  const int k = std::min(CurrentMilestone(), static_cast<int>(milestones.size()) - 1);
  return milestones[static_cast<std::size_t>(k)];
}

// The screen sorts by this value. A counter of 75 against a goal of 50 gives 1.5 and goes ahead of
// 30 against 50, which gives 0.6.
float AchivementBase::CurrentProgressPercentage() const {
  if (AllClaimed()) return -1.f;
  return static_cast<float>(CurrentProgress()) / static_cast<float>(std::max(Goal(), 1));
}

std::string AchivementBase::DisplayAchievementName() const {
  // The number shown counts from 1 and stops at the last milestone: with three milestones, index 0
  // shows 1, and both index 2 and index 3 show 3.
  return displayName + " " + std::to_string(std::min(CurrentMilestone(), static_cast<int>(milestones.size()) - 1) + 1);
}

std::string AchivementBase::DisplayDescription() const {
  std::string s = descriptionPattern;
  const std::string value = std::to_string(Goal());
  // Replaces every {0}, three characters at a time. The search resumes after the inserted number,
  // so text already written is not scanned again.
  for (auto p = s.find("{0}"); p != std::string::npos; p = s.find("{0}", p + value.size())) s.replace(p, 3, value);
  return s;
}

// Negative and zero deltas are dropped, so the counter does not fall through this path. It is not
// reset at a claim either, and progress beyond one milestone carries on towards the next.
void AchivementBase::UpdateProgressDelta(int delta) {
  if (AllClaimed() || delta <= 0) return;
  // The sum is taken in 64 bits because an int could overflow before the cap applies: 2147483000 +
  // 1000 is stored as 2147483647.
  const long long sum = static_cast<long long>(CurrentProgress()) + delta;
  Write(StoredKeys::AchievementProgress, achivementName, static_cast<int>(std::min<long long>(sum, INT_MAX)));
  // The dot is raised here but not lowered. AchievementController::InitView lowers it when it
  // finds nothing left to claim.
  if (CurrentProgress() >= Goal()) NotifyDot::SetNotifyEvent(NotifyEventType::Achievement, true);
}

// CanClaim guarantees that k is a valid reward index. One call pays one milestone, so with
// thresholds {10, 50} and a counter of 60 two calls in a row succeed and the third returns false.
bool AchivementBase::Claim() {
  if (!CanClaim()) return false;
  const int k = CurrentMilestone();
  const MilestoneReward& r = milestoneRewards[static_cast<std::size_t>(k)];
  // The index moves first: a failure between the two can lose a reward, never pay one twice.
  Write(StoredKeys::AchievementMilestone, achivementName, k + 1);
  PlayerGlobalInfo::UpdateCurrency(r.currency->currencyType, r.amount);
  return true;
}

void DestroyBlockAchivement::StartObserve() {
  // The amount is read from CachingDestroyedVoxel at the moment the signal arrives, so that value
  // must be set before OnDestruct is raised. The handler captures this, and its connection is kept
  // in listening_ for StopObserve to drop.
  listening_.push_back(DestructProgress::OnDestruct.Connect([this] { UpdateProgressDelta(DestructProgress::CachingDestroyedVoxel); }));
}

void DestroyRagdollAchivement::StartObserve() {
  listening_.push_back(SignalHub::OnRagdollDestroy.Connect([this] { UpdateProgressDelta(1); }));
}

void SpendAchievement::Reflect(Fields& f) {
  AchivementBase::Reflect(f);
  f("currency", currency);
}

void SpendAchievement::StartObserve() {
  listening_.push_back(SignalHub::OnCurrencyChange.Connect([this](Currency c, int delta) {
    // Spending arrives as a negative change, so its sign is turned: a change of -30 in the chosen
    // currency adds 30. Income and other currencies are ignored.
    if (c == currency && delta < 0) UpdateProgressDelta(-delta);
  }));
}

void UnlockSomethingAchievement::Reflect(Fields& f) {
  AchivementBase::Reflect(f);
  f("productType", productType);
}

void UnlockSomethingAchievement::StartObserve() {
  listening_.push_back(SignalHub::OnPurchaseSuccess.Connect([this](ProductType t) {
    // A matching purchase counts as one, whatever was bought within that product type.
    if (t == productType) UpdateProgressDelta(1);
  }));
}

// --- observer ---------------------------------------------------------------------------------

void AchivementObserver::Reflect(Fields& f) { f("achivements", achivements); }

// A second observer that is not the singleton instance does not start the counting.
void AchivementObserver::Start() {
  if (Instance() == this) Init();
}

void AchivementObserver::OnDestroy() {
  // Checked for the same reason as in Start: a duplicate being destroyed must not stop the
  // counting that the real instance runs, since both may list the same achievement assets.
  if (Instance() == this)
    for (auto& a : achivements)
      if (a) a->StopObserve();
  Singleton<AchivementObserver>::OnDestroy();
}

// Reconnects the listed achievements and raises the dot for milestones reached in an earlier run.
// It does not lower the dot when nothing is claimable.
void AchivementObserver::Init() {
  bool any = false;
  for (auto& a : achivements) {
    if (!a) continue;
    a->StopObserve();  // once per achievement, however often Init runs
    a->StartObserve();
    any = any || a->CanClaim();
  }
  if (any) NotifyDot::SetNotifyEvent(NotifyEventType::Achievement, true);
}

// --- card -------------------------------------------------------------------------------------

void AchivementItem::Reflect(Fields& f) {
  f("achivementName", achivementName);
  f("achivementDescription", achivementDescription);
  f("achivementProgress", achivementProgress);
  f("icon", icon);
  f("achivementProgressBar", achivementProgressBar);
  f("rewardIcon", rewardIcon);
  f("rewardAmount", rewardAmount);
  f("claimButton", claimButton);
  f("claimButtonText", claimButtonText);
  f("claimButtonIcon", claimButtonIcon);
  f("rewardIconBackground", rewardIconBackground);
  f("background", background);
  f("normalColor", normalColor);
  f("completedColor", completedColor);
  f("coinColor", coinColor);
  f("gemColor", gemColor);
  f("gemIconBackground", gemIconBackground);
  f("coinIconBackground", coinIconBackground);
}

// Removes the click handler only if SetAchivement added it, so the button keeps no call into a
// destroyed card.
void AchivementItem::OnDestroy() {
  if (ui::Button* b = claimButton.Get(); b && listening_) b->onClick.Remove(this, &AchivementItem::Claim);
}

// Fills the card from the achievement's stored state; a must not be null. It runs again on the
// same card after a claim, and listening_ keeps the click handler from being added twice, which
// would claim two milestones with one click.
void AchivementItem::SetAchivement(AchivementBase* a) {
  achivement = a;
  if (!listening_)
    if (ui::Button* b = claimButton.Get()) {
      b->onClick.Add(this, &AchivementItem::Claim);
      listening_ = true;
    }
  if (achivementName) achivementName->SetText(a->DisplayAchievementName());
  if (achivementDescription) achivementDescription->SetText(a->DisplayDescription());
  if (icon) icon->SetEmoji(a->icon);
  const int goal = a->Goal(), p = a->CurrentProgress();
  const bool done = a->AllClaimed();
  // The bar is clamped to 0..1, while the text below shows the raw counter. A counter of 75
  // against a goal of 50 gives a full bar and the text 75/50.
  progress = done ? 1.f : std::clamp(static_cast<float>(p) / static_cast<float>(std::max(goal, 1)), 0.f, 1.f);
  if (achivementProgressBar) achivementProgressBar->SetFillAmount(progress);
  if (achivementProgress) achivementProgress->SetText(std::to_string(p) + "/" + std::to_string(goal));
  const bool claimable = !done && progress >= 1.f;
  if (background) background->SetColor(claimable || done ? completedColor : normalColor);
  if (ui::Button* b = claimButton.Get()) {
    b->gameObject().SetActive(claimable);
    b->interactable = a->CanClaim();
  }
  // The plain reward display and the claim button take turns: the button carries its own copy of
  // the icon and amount, and a finished achievement shows neither.
  if (rewardIconBackground) rewardIconBackground->gameObject().SetActive(!claimable && !done);
  if (done) return;  // nothing left to pay
  // The index is in range only because of the return above: once all are claimed it equals the
  // size of milestoneRewards.
  const auto& reward = a->milestoneRewards[static_cast<std::size_t>(a->CurrentMilestone())];
  // The currency's name picks the colours. Anything other than Gem, including a missing currency,
  // gets the coin colours.
  const bool gem = reward.currency && reward.currency->currencyName == "Gem";
  const std::string ic = reward.currency ? reward.currency->currencyIcon : std::string();
  for (const Ref<ui::Image>& i : {rewardIcon, claimButtonIcon})
    if (i) i->SetEmoji(ic), i->SetColor(gem ? gemColor : coinColor);
  for (const Ref<ui::Text>& t : {rewardAmount, claimButtonText})
    if (t) t->SetText(std::to_string(reward.amount)), t->SetColor(gem ? gemColor : coinColor);
  if (rewardIconBackground) rewardIconBackground->SetColor(gem ? gemIconBackground : coinIconBackground);
}

void AchivementItem::Claim() {
  if (!achivement || !achivement->Claim()) return;
  // Refreshes this card for the case where it has no controller. With one, InitView replaces all
  // the cards, this one included, so it must stay the last step here.
  SetAchivement(achivement);
  if (controller) controller->InitView();
}

// --- screen -----------------------------------------------------------------------------------

void AchievementController::Reflect(Fields& f) {
  f("achivementContainer", achivementContainer);
  f("achivementItemPrefab", achivementItemPrefab);
}

void AchievementController::Start() {
  instance_ = Ref<AchievementController>(this);
  // An OnEnable that comes before Start only records the instance, and the first list is built
  // here. Later showings rebuild it from OnEnable.
  started_ = true;
  InitView();
}

void AchievementController::OnEnable() {
  instance_ = Ref<AchievementController>(this);
  if (started_) InitView();
}

void AchievementController::OnDestroy() {
  // Another screen may have registered itself since, and its entry must stay.
  if (instance_.Get() == this) instance_.Reset();
}

void AchievementController::InitView() {
  // cards_ holds plain pointers to the cards about to be destroyed, so it is emptied before
  // anything else.
  cards_.clear();
  ui::RectTransform* container = achivementContainer.Get();
  if (!container) return;
  Transform& t = container->gameObject().transform();
  // The old cards are switched off before they are handed over for destruction, so hiding them
  // does not depend on when that takes effect.
  for (int i = t.childCount() - 1; i >= 0; --i) t.GetChild(i)->gameObject().SetActive(false);
  Commons::DestroyAllChild(&t);
  container->anchoredPosition.y = 0.f;  // back to the top
  AchivementObserver* observer = AchivementObserver::Instance();
  bool any = false;
  if (observer)
    for (auto& a : observer->achivements) {
      if (!a) continue;
      GameObject* card = nullptr;
      try {
        card = Instantiate(achivementItemPrefab, {}, glm::quat(1.f, 0.f, 0.f, 0.f), &t);
      } catch (const std::exception& e) {
        Log::Error("achievement screen: cannot make a card from \"", achivementItemPrefab, "\": ", e.what());
        // All cards share one template, so a failure would repeat for the rest. The cards made so
        // far stay and are still sorted.
        break;
      }
      auto* item = card ? card->GetComponent<AchivementItem>() : nullptr;
      if (!item) {
        Log::Error("achievement screen: \"", achivementItemPrefab, "\" has no AchivementItem at its root");
        break;
      }
      item->controller = this;
      item->SetAchivement(a.get());
      any = any || a->CanClaim();
      cards_.push_back(item);
    }
  // Highest ratio first, for example 1.5, 0.6, then -1 for a finished one. The sort is stable, so
  // equal cards keep the observer's order.
  std::stable_sort(cards_.begin(), cards_.end(), [](AchivementItem* x, AchivementItem* y) {
    return x->achivement->CurrentProgressPercentage() > y->achivement->CurrentProgressPercentage();
  });
  // Sorting moved only the pointers; this puts the card objects into the same order under the
  // container.
  for (std::size_t i = 0; i < cards_.size(); ++i) cards_[i]->gameObject().transform().SetSiblingIndex(static_cast<int>(i));
  // Sets the dot either way, so claiming the last waiting milestone turns it off. Without an
  // observer, any is false and the dot is cleared.
  NotifyDot::SetNotifyEvent(NotifyEventType::Achievement, any);
}

}  // namespace rb
