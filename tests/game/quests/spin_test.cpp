// The lucky spin: the weighted draw, where the wheel stops, the free spin's 23 hours, the shop
// item prize and what a spin costs. The wheel is built in code on a headless UI with tweens.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/UiTestUtil.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Widgets.h"
#include "game/common/KeyValueStore.h"
#include "game/common/StoredKeys.h"
#include "game/common/TimeSystem.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/quests/SpinController.h"
#include "game/services/ServiceManager.h"
#include "game/ui/NotEnoughResourcePanel.h"

using namespace rb;

namespace {

// A tick is 100 nanoseconds, so an hour has 3600 x 10,000,000 of them.
constexpr std::int64_t kHour = 36'000'000'000LL;
constexpr std::int64_t kMinute = 600'000'000LL;

// The rate is a weight relative to the other prizes, not a percentage. With a rate of 0 a prize is
// not drawn as long as another one has more.
std::shared_ptr<SpinCurrencyReward> Coins(int amount, int rate) {
  auto r = std::make_shared<SpinCurrencyReward>();
  r->amount = amount;
  r->rate = rate;
  r->icon = "C";
  r->currency.ptr = AssetDatabase::Load<CurrencyItem>("economy/coin.json");
  return r;
}

class SpinTest : public rbtest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    engine().AddModule<Tweens>();
    SetKeyValueStore(&store);
    PlayerGlobalInfo::Load();
    now = TimeSystem::TicksFromDate({2027, 3, 10, 12, 0, 0});
    // The clock reads now on each call, so a test moves time by assigning to it, and Step leaves
    // it alone. The lambda captures this, which is why TearDown must clear it.
    TimeSystem::SetClocks([] { return std::int64_t{0}; }, [this] { return now; });
  }
  void TearDown() override {
    TimeSystem::SetClocks({}, {});
    ServiceManager::SetRewardedAnswer(std::nullopt);
    // The UI is torn down while wallet and store are still in place, since closing a wheel in
    // mid-turn pays out its prize.
    UiFixture::TearDown();
    PlayerGlobalInfo::Reset();
    SetKeyValueStore(nullptr);
  }

  // A 600x600 wheel in the middle of the canvas with one slice per prize, the pointer above it.
  SpinController* MakeWheel(std::vector<std::shared_ptr<SpinRewardData>> prizes) {
    GameObject* canvas = canvas_ = MakeCanvas();
    auto* screen = MakeRect("Spin", canvas, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});
    // The screen stays inactive while it is put together, so that the controller first wakes with
    // its board, buttons, slices and prizes in place.
    screen->gameObject().SetActive(false);
    auto* board = MakeRect("Board", &screen->gameObject(), {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {600, 600});
    pointer = MakeRect("Pointer", &screen->gameObject(), {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 250}, {20, 20});
    auto* button = MakeRect("SpinButton", &screen->gameObject(), {.5f, 0}, {.5f, 0}, {.5f, 0}, {0, 20}, {200, 80});
    button->gameObject().AddComponent<ui::Image>();
    auto* free = MakeRect("FreeButton", &screen->gameObject(), {0, 0}, {0, 0}, {0, 0}, {20, 20}, {200, 80});
    free->gameObject().AddComponent<ui::Image>();
    auto* c = screen->gameObject().AddComponent<SpinController>();
    c->spinBoard = board;
    c->sliceRadius = 250.f;
    c->spinButton = button->gameObject().AddComponent<ui::Button>();
    c->freeButton = free->gameObject().AddComponent<ui::Button>();
    c->currency.ptr = AssetDatabase::Load<CurrencyItem>("economy/coin.json");
    for (std::size_t i = 0; i < prizes.size(); ++i) {
      // All slices are made at the centre of the board; the controller has to move them out to
      // sliceRadius.
      auto* rt = MakeRect(("Slice" + std::to_string(i)).c_str(), &board->gameObject(), {.5f, .5f}, {.5f, .5f},
                          {.5f, .5f}, {0, 0}, {60, 60});
      auto* item = rt->gameObject().AddComponent<SpinRewardItem>();
      c->spinRewardItems.push_back(item);
      AssetRef<SpinRewardData> ref;
      ref.ptr = prizes[i];
      // LastPrize reports this path, so a test can tell which prize was paid.
      ref.path = "spin/prize" + std::to_string(i) + ".json";
      c->spinRewardDatas.push_back(ref);
    }
    screen->gameObject().SetActive(true);
    Step();
    return c;
  }
  // The slice whose centre is nearest the pointer, found through the turned wheel on screen.
  int SliceUnderPointer(SpinController& c, float* offDegrees = nullptr) {
    glm::vec2 p = pointer->ScreenRect().center();
    glm::vec2 centre = c.spinBoard->ScreenRect().center();
    int best = -1;
    float bestAngle = 1e9f;
    for (std::size_t i = 0; i < c.spinRewardItems.size(); ++i) {
      glm::vec2 s = c.spinRewardItems[i]->gameObject().GetComponent<ui::RectTransform>()->ScreenRect().center();
      // The angle between the directions from the centre to the slice and to the pointer, without
      // a sign. Rounding can push the dot product just past 1, where acos gives NaN, so it is
      // clamped.
      float a = std::acos(std::clamp(glm::dot(glm::normalize(s - centre), glm::normalize(p - centre)), -1.f, 1.f));
      if (a < bestAngle) {
        bestAngle = a;
        best = static_cast<int>(i);
      }
    }
    if (offDegrees) *offDegrees = glm::degrees(bestAngle);
    return best;
  }
  void SetCoins(int n) {
    // Passes the difference to UpdateCurrency, so that the wallet's signal goes out as in play.
    // Going from 49 to 50 adds 1.
    PlayerGlobalInfo::UpdateCurrency(Currency::Coin, n - PlayerGlobalInfo::GetCurrency(Currency::Coin));
  }
  int Wallet() { return PlayerGlobalInfo::GetCurrency(Currency::Coin); }

  MemoryKeyValueStore store;
  std::int64_t now = 0;
  ui::RectTransform* pointer = nullptr;
  GameObject* canvas_ = nullptr;
};

TEST(SpinDraw, WeightedPickFollowsTheRunningSumOfRatesLargestFirst) {
  SpinCurrencyReward small, big, mid;
  small.rate = 10, big.rate = 70, mid.rate = 20;
  // Sorted by rate the prizes are 70, 20 and 10, with running sums 70, 90 and 100. The first sum
  // not below r wins, so 70 still gives big, 70.5 gives mid and 90.5 gives small. An r past the
  // total, such as 101, falls back to the largest.
  std::vector<SpinRewardData*> prizes{&small, &big, &mid};  // listed out of order on purpose
  struct Case {
    float r;
    SpinRewardData* want;
  } cases[] = {{0.f, &big}, {70.f, &big}, {70.5f, &mid}, {90.f, &mid}, {90.5f, &small}, {100.f, &small}, {101.f, &big}};
  for (const Case& c : cases) EXPECT_EQ(SpinController::PickByRate(prizes, c.r), c.want) << "r = " << c.r;

  // Equal rates keep their list order; all zero gives the first.
  SpinCurrencyReward a, b;
  a.rate = b.rate = 5;
  EXPECT_EQ(SpinController::PickByRate({&a, &b}, 5.f), &a);
  EXPECT_EQ(SpinController::PickByRate({&a, &b}, 5.5f), &b);
  a.rate = b.rate = 0;
  EXPECT_EQ(SpinController::PickByRate({&a, &b}, 0.f), &a);
}

// The angle is turns x 360 + (index + 0.5) x slice width + offset. With 8 prizes a slice is 45
// degrees wide: 1080 + 112.5 - 16.5 is 1080 + 96, and + 16.5 gives 1080 + 129. With 6 prizes the
// centre of slice 0 is at 30.
TEST(SpinDraw, TargetAngleLandsInsideTheDrawnSlice) {
  // 8 prizes, 3 full turns, prize 2: between 1080 + 96 and 1080 + 129 with the 6-degree margin.
  EXPECT_FLOAT_EQ(SpinController::TargetAngle(8, 2, 3, 6.f - 22.5f), 1080.f + 96.f);
  EXPECT_FLOAT_EQ(SpinController::TargetAngle(8, 2, 3, 22.5f - 6.f), 1080.f + 129.f);
  EXPECT_FLOAT_EQ(SpinController::TargetAngle(6, 0, 0, 0.f), 30.f);
}

TEST_F(SpinTest, DrawsComeAboutAsOftenAsTheirRates) {
  SpinController* c = MakeWheel({Coins(1, 70), Coins(2, 20), Coins(3, 10)});
  // The fixed seed makes the counts repeatable. The amounts 1 to 3 serve as names for the prizes,
  // and 0.015 of 20,000 draws allows a count to be off by 300.
  Random::Seed(11);
  std::map<int, int> count;
  const int n = 20000;
  for (int i = 0; i < n; ++i) ++count[c->GetRandomByRate()->amount];
  EXPECT_NEAR(count[1] / double(n), 0.70, 0.015);
  EXPECT_NEAR(count[2] / double(n), 0.20, 0.015);
  EXPECT_NEAR(count[3] / double(n), 0.10, 0.015);
}

TEST_F(SpinTest, TheWheelStopsWithTheDrawnSliceUnderThePointerAndPaysIt) {
  // Every slice, over a few seeds: only slice b can be drawn, so the wheel must stop on b.
  for (int b = 0; b < 8; ++b)
    for (std::uint64_t seed : {1u, 7u, 42u}) {
      std::vector<std::shared_ptr<SpinRewardData>> prizes;
      // Only prize b has a rate above 0, so the draw is certain and the seed varies just the rest
      // of the turn. Amounts of 100 + i let the wallet tell the slices apart.
      for (int i = 0; i < 8; ++i) prizes.push_back(Coins(100 + i, i == b ? 1 : 0));
      SpinController* c = MakeWheel(prizes);
      Step(40);  // idle turning moves the wheel off zero first
      Random::Seed(seed);
      SetCoins(500);
      c->SpinByCurrency();
      // The prize is chosen and the price of 50 taken at the press. The payout waits for the end
      // of the turn, when the index goes back to -1.
      ASSERT_EQ(c->choosenRewardIndex, b);
      EXPECT_EQ(Wallet(), 450);
      c->SpinByCurrency();  // again while turning: nothing, and it costs nothing
      EXPECT_EQ(Wallet(), 450);
      // Nine seconds at 30 steps a second, and two steps more, for the turn to end.
      Step(30 * 9 + 2);
      float off = 0.f;
      EXPECT_EQ(SliceUnderPointer(*c, &off), b) << "seed " << seed;
      // With 45 degrees to a slice the edge is 22.5 from the centre. The 6-degree margin keeps the
      // stop within 16.5, and 0.1 is left for rounding.
      EXPECT_LE(off, 22.5f - 6.f + 0.1f) << "slice " << b << " seed " << seed;
      EXPECT_EQ(c->choosenRewardIndex, -1);
      EXPECT_EQ(Wallet(), 450 + 100 + b) << "paid when the wheel stopped";
      // Every slice boundary the pointer passed is counted. The target is absolute (three turns from
      // zero), so from wherever the wheel idled that is more than two full turns.
      EXPECT_GE(c->TicksPlayed(), 2 * 8);
      Destroy(canvas_);
      Step();
    }
}

TEST_F(SpinTest, ClosingDuringTheTurnPaysAtOnceAndAPaidSpinNeedsThePrice) {
  SpinController* c = MakeWheel({Coins(30, 1), Coins(40, 0)});
  // One coin short of the price of 50. The button cannot be clicked, and a direct call to
  // SpinByCurrency must be refused as well.
  SetCoins(49);
  EXPECT_FALSE(c->spinButton->interactable);
  c->SpinByCurrency();
  EXPECT_EQ(c->choosenRewardIndex, -1);
  EXPECT_EQ(Wallet(), 49);
  // With a not-enough panel the press answers: the panel opens with the coin warning.
  GameObject* panel = CreateObject("Not Enough", &canvas_->transform());
  GameObject* coinWarning = CreateObject("Coin Warning", &panel->transform());
  coinWarning->SetActive(false);
  panel->SetActive(false);
  auto* notEnough = panel->AddComponent<NotEnoughResourcePanel>();
  notEnough->coinWarning = coinWarning;
  c->notEnoughPanel = notEnough;
  c->SpinByCurrency();
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(coinWarning->activeSelf());
  EXPECT_EQ(Wallet(), 49);
  EXPECT_EQ(c->choosenRewardIndex, -1);
  SetCoins(50);  // the wallet's signal makes the button clickable
  EXPECT_TRUE(c->spinButton->interactable);
  c->SpinByCurrency();
  EXPECT_EQ(Wallet(), 0);
  Step(30);
  // One second into the turn the screen closes, and the 30 coins are there without another step.
  // The other prize has rate 0, so prize 0 is certain.
  c->gameObject().SetActive(false);
  EXPECT_EQ(Wallet(), 30);
  EXPECT_EQ(c->LastPrize(), "spin/prize0.json");
  c->gameObject().SetActive(true);
  Step(30 * 10);
  EXPECT_EQ(Wallet(), 30) << "paid once";
}

TEST_F(SpinTest, AnAdSpinsOnlyWhenWatched) {
  SpinController* c = MakeWheel({Coins(30, 1)});
  c->SpinByAd();  // no ad at all
  Step(2);
  EXPECT_EQ(c->choosenRewardIndex, -1);
  ServiceManager::SetRewardedAnswer(false);
  c->SpinByAd();
  // The ad's answer arrives with Tick and not inside SpinByAd. An answer of false leaves the wheel
  // idle, true starts the spin.
  ServiceManager::Tick();
  EXPECT_EQ(c->choosenRewardIndex, -1);
  ServiceManager::SetRewardedAnswer(true);
  c->SpinByAd();
  ServiceManager::Tick();
  EXPECT_EQ(c->choosenRewardIndex, 0);
}

TEST_F(SpinTest, FreeSpinOnceInMoreThan23Hours) {
  SpinController* c = MakeWheel({Coins(30, 1)});
  EXPECT_TRUE(c->freeButton->gameObject().activeSelf()) << "never spun for free";
  c->SpinByFree();
  EXPECT_EQ(c->choosenRewardIndex, 0);
  EXPECT_FALSE(c->freeButton->gameObject().activeSelf());
  const std::int64_t spunAt = now;
  // The turn has to end here, so that an index of -1 further down means a refused spin.
  Step(30 * 10);
  // The wait must be longer than 23 hours, so the first allowed moment is one tick past them.
  EXPECT_EQ(SpinController::NextFreeSpinTicks(), spunAt + 23 * kHour + 1);

  now = spunAt + 22 * kHour + 59 * kMinute;
  // Closing and opening the screen makes the free button follow the new time.
  c->gameObject().SetActive(false);
  c->gameObject().SetActive(true);
  EXPECT_FALSE(c->freeButton->gameObject().activeSelf());
  c->SpinByFree();
  EXPECT_EQ(c->choosenRewardIndex, -1) << "refused at 22 h 59 min";

  now = spunAt + 23 * kHour + 1;
  c->gameObject().SetActive(false);
  c->gameObject().SetActive(true);
  EXPECT_TRUE(c->freeButton->gameObject().activeSelf());
  c->SpinByFree();
  EXPECT_EQ(c->choosenRewardIndex, 0);
  EXPECT_EQ(Read(StoredKeys::LastTimeGotFreeSpin), std::to_string(now));
}

TEST_F(SpinTest, ShopItemPrizeIsTodaysNotOwnedItemAndUnlocksIt) {
  std::vector<std::shared_ptr<ShopItemData>> items;
  auto shop = std::make_shared<SpinShopItemReward>();
  shop->rate = 1;
  shop->emptyIcon = "E";
  for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"}) {
    auto item = std::make_shared<ShopItemData>();
    item->_itemName = name;
    item->costAmount = 100;
    item->backupIcon = name;
    AssetRef<ShopItemData> ref;
    ref.ptr = item;
    shop->Items.push_back(ref);
    items.push_back(item);
  }
  // Beta is owned, which leaves Alpha, Gamma and Delta to pick from, in list order.
  items[1]->SetPaidState(ShopItemData::kOwned);
  // Over a year of dates the pick is never an owned item and follows the date seed.
  for (int day = 0; day < 365; ++day) {
    now = TimeSystem::TicksFromDate({2027, 1, 1, 9, 0, 0}) + day * 24 * kHour;
    const LocalDate d = TimeSystem::Today();
    const ShopItemData* pick = shop->TodayReward();
    ASSERT_NE(pick, nullptr);
    EXPECT_FALSE(pick->IsUnlocked()) << d.month << "-" << d.day;
    const ShopItemData* open[] = {items[0].get(), items[2].get(), items[3].get()};
    // The date seed modulo the number of open items gives the position. 1 January has seed 14, and
    // 14 % 3 = 2 is Delta; 2 January has 21, which gives 0 and so Alpha.
    EXPECT_EQ(pick, open[(7 * d.month + 7 * d.day) % 3]);
  }

  SpinController* c = MakeWheel({shop});
  // Taken before the spin, because unlocking the prize changes what TodayReward gives.
  const ShopItemData* today = shop->TodayReward();
  SetCoins(50);
  c->SpinByCurrency();
  Step(30 * 10);
  EXPECT_TRUE(today->IsUnlocked());
  EXPECT_NE(shop->TodayReward(), today) << "the slice offers another item once this one is owned";
  for (auto& i : items) i->SetPaidState(ShopItemData::kOwned);
  // With all four owned nothing is left to pick, so the result is null and the slice shows
  // emptyIcon.
  EXPECT_EQ(shop->TodayReward(), nullptr);
  EXPECT_EQ(shop->Icon(), "E");
}

TEST_F(SpinTest, SpinObjectTurnsAndKeepsItsLockedChildrenUpright) {
  GameObject* top = CreateObject("Spinner");
  GameObject* upright = CreateObject("Upright", &top->transform());
  GameObject* carried = CreateObject("Carried", &top->transform());
  auto* spin = top->AddComponent<SpinObject>();
  spin->zAngle = 90.f;
  spin->lockRotationsObject.push_back(upright);
  Step(30);  // one second of turning
  const glm::vec3 x = top->transform().rotation() * glm::vec3(1, 0, 0);
  EXPECT_NEAR(x.x, 0.f, 1e-3f);
  EXPECT_NEAR(x.y, 1.f, 1e-3f) << "a quarter turn about z in one second";
  // The locked child must keep the identity rotation in the world although its parent turned. A
  // quaternion and its negative are the same rotation, so the dot product is compared without its
  // sign.
  EXPECT_NEAR(std::abs(glm::dot(upright->transform().rotation(), glm::quat(1, 0, 0, 0))), 1.f, 1e-5f);
  EXPECT_NEAR((carried->transform().rotation() * glm::vec3(1, 0, 0)).y, 1.f, 1e-3f) << "unlocked children turn along";
  spin->StopSpinning();
  const glm::quat held = top->transform().rotation();
  Step(10);
  EXPECT_NEAR(std::abs(glm::dot(top->transform().rotation(), held)), 1.f, 1e-6f);
}

}  // namespace
