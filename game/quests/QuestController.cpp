/*
 * Builds the daily quest screen and carries out claims of quest and chest rewards.
 * QuestController::InitView is the centre: it brings the day up to date, makes a card per quest,
 * sorts the cards, counts the claimed ones, and from that count sets the chests, the overall bar
 * and the Quest dot. Clicks on cards and chests end in the controller, which calls InitView again
 * after a claim, so the view is rebuilt from DailyQuest's state and not patched. Cards report
 * their state to it through progressFillAmount: -1 claimed, 1 completed, in between still open.
 */
#include "game/quests/QuestController.h"

#include <algorithm>
#include <filesystem>

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/common/Commons.h"
#include "game/common/StoredKeys.h"
#include "game/economy/CurrencyItem.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/quests/DailyQuest.h"
#include "game/quests/NotifyDot.h"
#include "game/quests/QuestItem.h"
#include "game/quests/QuestObserver.h"

namespace rb {

RB_COMPONENT(RewardItem);
RB_COMPONENT(DailyChest);
RB_COMPONENT(QuestItemView);
RB_COMPONENT(QuestController);
RB_METHOD(QuestItemView, ClaimReward);
RB_METHOD(QuestItemView, Go);
RB_METHOD(DailyChest, Claim);

namespace {
// Switches a whole object on or off and ignores an empty reference. A GameObject is switched
// directly, while a component goes through the object that owns it.
template <class T>
void Show(const Ref<T>& r, bool on) {
  if (T* t = r.Get()) {
    if constexpr (std::is_same_v<T, GameObject>)
      t->SetActive(on);
    else
      t->gameObject().SetActive(on);
  }
}
void SetText(const Ref<ui::Text>& t, const std::string& s) {
  if (t) t->SetText(s);
}
void SetIcon(const Ref<ui::Image>& i, const std::string& icon) {
  if (i) i->SetEmoji(icon);
}
void SetColor(const Ref<ui::Image>& i, const glm::vec4& c) {
  if (i) i->SetColor(c);
}
void SetColor(const Ref<ui::Text>& t, const glm::vec4& c) {
  if (t) t->SetColor(c);
}
// Coins paid by quests and chests are counted for the next start's report.
void PayQuestReward(Currency currency, int amount) {
  // Adds to the stored total, so several payouts before the next report sum up; other currencies
  // are paid without being counted.
  if (currency == Currency::Coin) Write(StoredKeys::CoinsFromQuest, Read(StoredKeys::CoinsFromQuest) + amount);
  PlayerGlobalInfo::UpdateCurrency(currency, amount);
}
}  // namespace

// --- RewardItem -------------------------------------------------------------------------------

void RewardItem::Reflect(Fields& f) {
  f("image", image);
  f("amountText", amountText);
  f("amount", amount);
}

void RewardItem::SetReward(const std::string& icon, int value) {
  amount = value;
  SetIcon(image, icon);
  SetText(amountText, std::to_string(value));
}

// --- DailyChest -------------------------------------------------------------------------------

void DailyChest::Reflect(Fields& f) {
  f("claimButton", claimButton);
  f("claimedContainer", claimedContainer);
  f("requiredQuestCount", requiredQuestCount);
  f("questController", questController);
  f("currencyItem", currencyItem);
  f("rewardValue", rewardValue);
  f("rewardValueText", rewardValueText);
  f("requiredQuestCountText", requiredQuestCountText);
  f("rewardIcon", rewardIcon);
  f("background", background);
}

// Called from Start and again from SetState, so the labels are right whichever runs first. Without
// a currencyItem the icon keeps what it had.
void DailyChest::ShowReward() {
  SetText(rewardValueText, std::to_string(rewardValue));
  if (currencyItem) SetIcon(rewardIcon, currencyItem->currencyIcon);
  SetText(requiredQuestCountText, std::to_string(requiredQuestCount));
}

void DailyChest::Start() {
  ShowReward();
  // The flag keeps a repeated Start from adding the handler twice, and tells OnDestroy whether
  // there is one to remove.
  if (ui::Button* b = claimButton.Get(); b && !listening_) {
    b->onClick.Add(this, &DailyChest::Claim);
    listening_ = true;
  }
}

void DailyChest::OnDestroy() {
  if (ui::Button* b = claimButton.Get(); b && listening_) b->onClick.Remove(this, &DailyChest::Claim);
}

// Puts the chest into one of three states: locked, ready or claimed. doneQuestCount is the number
// of quests whose reward was taken, not merely completed, because InitView passes claimedCount_.
void DailyChest::SetState(int doneQuestCount, QuestController* controller) {
  questController = Ref<QuestController>(controller);
  // The required quest count doubles as the chest's index in DailyQuest, so two chests with the
  // same count would share one flag.
  claimed_ = DailyQuest::IsChestClaimed(requiredQuestCount);
  Show(claimedContainer, claimed_);
  const bool locked = doneQuestCount < requiredQuestCount;
  Show(background, locked);
  canClaim = !locked && !claimed_;
  if (ui::Button* b = claimButton.Get()) {
    // If the button has a parent, the parent is switched, so what surrounds the button appears and
    // vanishes with it.
    Transform* parent = b->gameObject().transform().parent();
    if (parent)
      parent->gameObject().SetActive(canClaim);
    else
      b->gameObject().SetActive(canClaim);
  }
  if (auto* rt = gameObject().GetComponent<ui::RectTransform>()) {
    // Places the chest along the bar at its share of the day's quests: a chest that needs 3 of 5
    // sits at x = 0.6. Both anchors get the same point, so the chest does not stretch with its
    // parent.
    const float x = static_cast<float>(requiredQuestCount) / static_cast<float>(DailyQuest::QUEST_COUNT);
    rt->anchorMin = rt->anchorMax = {x, 0.5f};
  }
  ShowReward();
}

void DailyChest::Claim() {
  if (!canClaim) return;  // locked or already claimed
  // Cleared before paying, so a second call before the next SetState pays nothing.
  canClaim = false;
  if (currencyItem) PayQuestReward(currencyItem->currencyType, rewardValue);
  // The controller marks the chest, saves and redraws the screen. Without one, the same marking
  // and saving is done here, so the claim is still recorded.
  if (QuestController* c = questController.Get())
    c->ClaimChest(this);
  else {
    DailyQuest::MarkChestClaimed(requiredQuestCount);
    DailyQuest::SaveProgress();
  }
}

// --- QuestItemView ----------------------------------------------------------------------------

void QuestItemView::Reflect(Fields& f) {
  f("icon", icon);
  f("questName", questName);
  f("rewardsIcon", rewardsIcon);
  f("rewardsBackground", rewardsBackground);
  f("rewardValue", rewardValue);
  f("progressText", progressText);
  f("progressFill", progressFill);
  f("claimButton", claimButton);
  f("goButton", goButton);
  f("claimedContainer", claimedContainer);
  f("rewardText", rewardText);
  f("claimButtonText", claimButtonText);
  f("claimButtonIcon", claimButtonIcon);
  f("background", background);
  f("rewardBackground", rewardBackground);
  f("rewardIcon", rewardIcon);
  f("gemColor", gemColor);
  f("coinColor", coinColor);
  f("gemRewardBGSprite", gemRewardBGSprite);
  f("coinRewardBGSprite", coinRewardBGSprite);
  f("weaponSprite", weaponSprite);
  f("ragdollSprite", ragdollSprite);
  f("mapSprite", mapSprite);
  f("shopSprite", shopSprite);
  f("claimedBackground", claimedBackground);
}

void QuestItemView::OnDestroy() {
  if (!listening_) return;
  if (ui::Button* b = claimButton.Get()) b->onClick.Remove(this, &QuestItemView::ClaimReward);
  if (ui::Button* b = goButton.Get()) b->onClick.Remove(this, &QuestItemView::Go);
}

// Limits the raw counter to -1..goal: a counter of 14 with a goal of 10 reads as 10, and -1 passes
// through as the claimed mark. The upper limit is kept at 0 or more so that the range stays valid
// for a negative goal.
int QuestItemView::Progress() const {
  if (!questItem) return 0;
  return std::clamp(DailyQuest::GetQuestProgressUnsafe(questIndex), -1, std::max(questItem->Goal(), 0));
}

bool QuestItemView::IsCompleted() const { return questItem && Progress() >= questItem->Goal(); }

// Shows a quest on this card; quest must not be null. index is the quest's place in today's list
// and also its counter's index in DailyQuest, and it stays with the card when the cards are
// sorted.
void QuestItemView::Init(QuestItem* quest, int index, QuestController* owner) {
  questItem = quest;
  questIndex = index;
  controller = owner;
  // Init may run more than once on a card, but the handlers are added once.
  if (!listening_) {
    if (ui::Button* b = claimButton.Get()) b->onClick.Add(this, &QuestItemView::ClaimReward);
    if (ui::Button* b = goButton.Get()) b->onClick.Add(this, &QuestItemView::Go);
    listening_ = true;
  }
  const CurrencyItem* reward = quest->rewardType.get();
  SetIcon(icon, quest->Icon());
  SetText(questName, quest->QuestName());
  const std::string rewardIconText = reward ? reward->currencyIcon : std::string();
  SetIcon(rewardsIcon, rewardIconText);
  SetIcon(claimButtonIcon, rewardIconText);
  SetText(rewardValue, std::to_string(quest->RewardsValue()));
  SetText(claimButtonText, std::to_string(quest->RewardsValue()));

  const int goal = quest->Goal();
  const int p = Progress();
  // p decides which parts show. With a goal of 10, p = 10 shows the claim button, 0 to 9 shows the
  // reward and -1 shows the claimed mark. The go button also needs a behaviour to run.
  Show(claimButton, p >= goal);
  Show(rewardsBackground, p >= 0 && p < goal);
  Show(claimedContainer, p < 0);
  Show(goButton, p >= 0 && p < goal && quest->questGoBehaviour);

  glm::vec4 bg = weaponSprite;
  if (p < 0) {
    look_ = "claimed", bg = claimedBackground;
  } else {
    // Without an iconName, the file name of the icon without its folder and extension is used, so
    // a path such as icons/shop.png gives shop. A name that matches none of the cases below gets
    // the weapon look.
    const std::string name =
        quest->iconName.empty() ? std::filesystem::path(quest->Icon()).stem().string() : quest->iconName;
    if (name == "ragdoll")
      look_ = "ragdoll", bg = ragdollSprite;
    else if (name == "shop")
      look_ = "shop", bg = shopSprite;
    else if (name == "map")
      look_ = "map", bg = mapSprite;
    else
      look_ = "weapon", bg = weaponSprite;
  }
  SetColor(background, bg);

  const bool gem = reward && reward->currencyName == "Gem";
  // Gem has its own tint and background; another currency, or none, gets the coin ones.
  const glm::vec4 tint = gem ? gemColor : coinColor;
  if (auto* rb = rewardsBackground.Get())
    if (auto* img = rb->GetComponent<ui::Image>()) img->SetColor(gem ? gemRewardBGSprite : coinRewardBGSprite);
  SetColor(rewardBackground, gem ? gemRewardBGSprite : coinRewardBGSprite);
  SetColor(rewardIcon, tint);
  SetColor(rewardsIcon, tint);
  SetColor(rewardText, tint);
  SetColor(rewardValue, tint);

  if (p < 0) {
    // A marker, not a real fill. InitView compares with exactly -1 to count claimed quests, and it
    // also sorts them last, while the bar itself is drawn full.
    progressFillAmount = -1.f;
    SetText(progressText, std::to_string(goal) + "/" + std::to_string(goal));
    if (progressFill) progressFill->SetFillAmount(1.f);
  } else {
    // p is at most goal, so a finished quest gives exactly 1, the value InitView tests for. A goal
    // of 0 counts as finished and avoids a division by zero.
    progressFillAmount = goal > 0 ? static_cast<float>(p) / static_cast<float>(goal) : 1.f;
    SetText(progressText, std::to_string(p) + "/" + std::to_string(goal));
    if (progressFill) progressFill->SetFillAmount(progressFillAmount);
  }
}

void QuestItemView::ClaimReward() {
  if (!questItem || !IsCompleted() || IsClaimed()) return;
  // Only passes the request on; the controller checks the counter again before it pays. Its
  // InitView then replaces the cards, this one included, so nothing may follow this call.
  if (controller) controller->ClaimReward(questItem);
}

void QuestItemView::Go() {
  if (questItem && questItem->questGoBehaviour) questItem->questGoBehaviour->OnGo();
}

// --- QuestController --------------------------------------------------------------------------

void QuestController::Reflect(Fields& f) {
  f("dailyQuestContainer", dailyQuestContainer);
  f("questItemViewPrefab", questItemViewPrefab);
  f("dailyChests", dailyChests);
  f("dailyQuestProgress", dailyQuestProgress);
}

void QuestController::Start() {
  instance_ = Ref<QuestController>(this);
  // Set before InitView, which uses it to choose between an animated and an immediate bar. Until
  // then OnEnable does not build the list.
  started_ = true;
  InitView();
}

void QuestController::OnEnable() {
  instance_ = Ref<QuestController>(this);
  if (started_) InitView();  // rebuilt on every showing
  if (ui::RectTransform* c = dailyQuestContainer.Get()) c->anchoredPosition.y = 0.f;  // back to the top
}

void QuestController::OnDestroy() {
  // Leaves the entry alone if another controller has registered itself in the meantime.
  if (instance_.Get() == this) instance_.Reset();
}

void QuestController::InitView() {
  QuestObserver* observer = QuestObserver::Instance();
  // The day is settled before a card is made: the observer gets to follow the change, then
  // GetTodayProgress reloads the counters if the stored day is not today. The cards read their
  // counters without a day check and would otherwise show yesterday's.
  if (observer) observer->FollowDayChange();
  DailyQuest::GetTodayProgress();
  // Dropped first, since these plain pointers lead to cards that are destroyed just below.
  cards_.clear();
  ui::RectTransform* container = dailyQuestContainer.Get();
  if (container) {
    Transform& t = container->gameObject().transform();
    for (int i = t.childCount() - 1; i >= 0; --i) t.GetChild(i)->gameObject().SetActive(false);
    Commons::DestroyAllChild(&t);
  }
  bool anyCompleted = false;
  if (observer && container) {
    const auto& list = observer->TodayQuestList();
    for (std::size_t i = 0; i < list.size(); ++i) {
      GameObject* card = nullptr;
      try {
        card = Instantiate(questItemViewPrefab, {}, glm::quat(1.f, 0.f, 0.f, 0.f), &container->gameObject().transform());
      } catch (const std::exception& e) {
        Log::Error("quest screen: cannot make a quest card from \"", questItemViewPrefab, "\": ", e.what());
        // The remaining quests use the same prefab and would fail alike, so the loop ends and the
        // screen goes on with the cards it has.
        break;
      }
      auto* view = card ? card->GetComponent<QuestItemView>() : nullptr;
      if (!view) {
        Log::Error("quest screen: \"", questItemViewPrefab, "\" has no QuestItemView at its root");
        break;
      }
      // i must be the position in the unsorted list, because it selects the counter.
      view->Init(list[i], static_cast<int>(i), this);
      if (view->progressFillAmount == 1.f) anyCompleted = true;
      cards_.push_back(view);
    }
  }
  // Completed quests (1) come first, open ones follow by progress, and claimed ones (-1) go last.
  // Equal cards keep the order of today's list.
  std::stable_sort(cards_.begin(), cards_.end(),
                   [](const QuestItemView* a, const QuestItemView* b) { return a->progressFillAmount > b->progressFillAmount; });
  for (std::size_t i = 0; i < cards_.size(); ++i) cards_[i]->gameObject().transform().SetSiblingIndex(static_cast<int>(i));

  // Must come before the chests and the bar, which both depend on this count.
  claimedCount_ = static_cast<int>(std::count_if(cards_.begin(), cards_.end(), [](auto* c) { return c->progressFillAmount == -1.f; }));
  bool chestReady = false;
  for (auto& chest : dailyChests)
    if (DailyChest* c = chest.Get()) {
      c->SetState(claimedCount_, this);
      chestReady = chestReady || c->canClaim;
    }
  // The share of quests claimed: 2 of 5 cards gives 0.4. With no cards it is 0, which avoids
  // dividing by zero.
  barFill_ = cards_.empty() ? 0.f : static_cast<float>(claimedCount_) / static_cast<float>(cards_.size());
  if (ui::Image* bar = dailyQuestProgress.Get()) {
    ui::RectTransform* rt = bar->gameObject().GetComponent<ui::RectTransform>();
    // The bar is animated only while the screen is active and started; otherwise its end is set at
    // once.
    if (rt && gameObject().activeInHierarchy() && started_) {
      Ref<ui::RectTransform> r(rt);
      // The callbacks hold a Ref and test it on each use, so they do nothing if the bar is
      // destroyed while the animation still runs.
      FillKeepSliceTarget target{this, [r] { return r ? r->anchorMax : glm::vec2(0.f); },
                                 [r](glm::vec2 v) { if (r) r->anchorMax = v; }};
      Commons::SetFillKeepSlice(target, barFill_, true, 0.5f);
    } else if (rt) {
      rt->anchorMax = {barFill_, 1.f};
    }
  }
  // Lit when a completed quest or an unlocked chest waits to be claimed, and cleared otherwise, so
  // taking the last reward turns it off.
  NotifyDot::SetNotifyEvent(NotifyEventType::Quest, anyCompleted || chestReady);
}

// DailyChest::Claim has already paid the reward; this records it. The flag is set before InitView,
// which reads it back through SetState to show the chest as claimed.
void QuestController::ClaimChest(DailyChest* chest) {
  DailyQuest::MarkChestClaimed(chest->requiredQuestCount);
  DailyQuest::SaveProgress();
  InitView();
}

void QuestController::ClaimReward(QuestItem* quest) {
  QuestObserver* observer = QuestObserver::Instance();
  // Without an observer, or for a quest that is not in today's list, the index is -1 and nothing
  // is paid.
  const int index = observer ? observer->IndexOf(quest) : -1;
  if (index < 0) return;
  // Reads the counter itself and not the card's value, so a card drawn earlier cannot lead to a
  // second payout.
  const int p = DailyQuest::GetQuestProgressUnsafe(index);
  if (p < 0 || p < quest->Goal()) return;  // claimed already, or not done
  // The observer is told before the reward is paid and the view rebuilt, because InitView takes
  // the quest's new state from the counters.
  observer->OnQuestClaimed(quest);
  if (quest->rewardType) PayQuestReward(quest->rewardType->currencyType, quest->RewardsValue());
  InitView();
}

}  // namespace rb
