// Daily quests: the day's list from the date, the stored progress and its day change, what each
// quest kind counts, claiming cards and chests on the quest screen, and the red dot.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestData.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SeededRandom.h"
#include "engine/platform/DataDir.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "game/common/ByteEncoder.h"
#include "game/common/KeyValueStore.h"
#include "game/common/SignalHub.h"
#include "game/common/StoredKeys.h"
#include "game/common/TimeSystem.h"
#include "game/common/WorldEventSystem.h"
#include "game/economy/CurrencyItem.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/gameflow/DestructProgress.h"
#include "game/quests/DailyQuest.h"
#include "game/quests/NotifyDot.h"
#include "game/quests/QuestController.h"
#include "game/quests/QuestItem.h"
#include "game/quests/QuestObserver.h"
#include "game/voxel/VoxelBakedData.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponControl.h"

using namespace rb;

namespace {

// A weapon that can be held but does nothing when fired. Voxel damage in these tests comes from
// DestroyVoxels, and the gun only decides which quest the damage counts for. Its name is printed
// in the quest texts.
struct TestGun : Weapon {
  explicit TestGun(std::string n) {
    name = std::move(n);
    isUnlocked = true;
  }
  void Shoot(const Ray&) override {}
};

template <class T>
AssetRef<T> RefTo(std::shared_ptr<T> p) {
  AssetRef<T> r;
  r.ptr = std::move(p);
  return r;
}

// Pins the date, at noon unless an hour is given. The ticks are captured by value, so the date
// stays put until the next call, however many frames run.
void SetDate(int year, int month, int day, int hour = 12) {
  const std::int64_t ticks = TimeSystem::TicksFromDate({year, month, day, hour, 0, 0});
  TimeSystem::SetClocks([] { return std::int64_t{0}; }, [ticks] { return ticks; });
}

TEST(QuestDayList, DatesWithTheSameSeedGetTheSameQuestsAndEachGroupGivesOne) {
  // 7 x month + 7 x day gives 42 for all three dates, since month and day add up to 6 each time.
  // Dates with equal sums share a list, which the checks below build on.
  EXPECT_EQ(QuestObserver::DateSeed(3, 3), 42);
  EXPECT_EQ(QuestObserver::DateSeed(5, 1), 42);
  EXPECT_EQ(QuestObserver::DateSeed(4, 2), 42);
  const std::vector<int> groups{3, 4, 2, 3};  // 12 quests, pool indices 0-2, 3-6, 7-8, 9-11
  const auto march3 = QuestObserver::PickForDate(groups, 3, 3);
  EXPECT_EQ(QuestObserver::PickForDate(groups, 5, 1), march3);
  EXPECT_EQ(QuestObserver::PickForDate(groups, 4, 2), march3);
  ASSERT_EQ(march3.size(), 5u);
  // The first pick of every group comes from that group, drawn with the date's seed.
  const std::vector<std::pair<int, int>> bounds{{0, 3}, {3, 7}, {7, 9}, {9, 12}};
  // Each group is drawn with a generator freshly seeded with 42, not with one stream running
  // through all groups. The draw is an offset from the group's first index: group 1 starts at 3
  // and holds 4 quests, so its pick lies between 3 and 6.
  for (std::size_t g = 0; g < bounds.size(); ++g) {
    SeededRandom rng(42);
    EXPECT_EQ(march3[g], bounds[g].first + rng.Range(0, bounds[g].second - bounds[g].first)) << "group " << g;
  }
  // The fifth from the pool of the 8 left, seeded with 11 x 3 + 11 x 3 + 0.
  std::vector<int> pool;
  // The leftover pool is rebuilt in ascending index order, because the fifth draw is a position in
  // this pool and not a quest index. In another order the same draw would give another quest.
  for (int i = 0; i < 12; ++i)
    if (std::find(march3.begin(), march3.begin() + 4, i) == march3.begin() + 4) pool.push_back(i);
  SeededRandom rng(66);
  EXPECT_EQ(march3[4], pool[static_cast<std::size_t>(rng.Range(0, 8))]);
  EXPECT_EQ(std::set<int>(march3.begin(), march3.end()).size(), 5u) << "no quest twice";

  // Too few quests: as many as there are, never a repeat or a hang.
  EXPECT_EQ(QuestObserver::PickForDate({2, 1}, 1, 1).size(), 3u);
  EXPECT_TRUE(QuestObserver::PickForDate({}, 1, 1).empty());
}

TEST(QuestKinds, RewardsRoundHalvesToEven) {
  // An exact half goes to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. The values 2.4999
  // and 2.51 show that a number just off the half still rounds to the nearest.
  struct Case {
    double x;
    int want;
  } cases[] = {{2.5, 2}, {3.5, 4}, {2.4999, 2}, {2.51, 3}, {0.5, 0}, {7.0, 7}};
  for (const Case& c : cases) EXPECT_EQ(QuestItem::RoundHalfEven(c.x), c.want) << c.x;
}

// Runs each quest test on an in-memory store, a fixed date of 3 March 2027 and a fresh wallet.
// Store, clocks and wallet are global, so SetUp installs them and TearDown has to take them away
// again.
class Quests : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDataDir(rbtest::ScratchDir("quests"));
    // The store must be in place before PlayerGlobalInfo::Load, which reads the wallet from it.
    SetKeyValueStore(&store);
    SetDate(2027, 3, 3);
    PlayerGlobalInfo::Reset();
    PlayerGlobalInfo::Load();
    coin = std::make_shared<CurrencyItem>();
    coin->currencyName = "Coin";
    coin->currencyIcon = "C";
    coin->currencyType = Currency::Coin;
    gem = std::make_shared<CurrencyItem>();
    gem->currencyName = "Gem";
    gem->currencyIcon = "G";
    gem->currencyType = Currency::Gem;
    engine = std::make_unique<Engine>();
    control = CreateObject("weapons")->AddComponent<WeaponControl>();
  }
  void TearDown() override {
    // The engine goes first, so that its components are torn down while clocks, wallet and store
    // are still in place. From here on control and observer point to destroyed components.
    engine.reset();
    TimeSystem::SetClocks({}, {});
    PlayerGlobalInfo::Reset();
    // The store is a member of the fixture, so the global pointer to it must be cleared before the
    // fixture is destroyed.
    SetKeyValueStore(nullptr);
    SetDataDir(rbtest::RunDataDir());
  }

  // Five quests in five groups of one, so the day's list is exactly these in order.
  void Observe(std::vector<std::shared_ptr<QuestItem>> quests) {
    auto* obj = CreateObject("observer");
    observer = obj->AddComponent<QuestObserver>();
    // A group of one leaves the draw no choice, so an index in questProgress equals the position
    // in the list passed in. The groups must be filled before the frame below, in which the
    // observer starts.
    for (auto& q : quests) observer->questTypeDefine.push_back({RefTo(q)});
    engine->RunFrames(1, 0.02f);
  }
  // The reward is the goal times 2.5, so a goal of 100 pays 250 coins. The weapon belongs to the
  // fixture, which is why the shared pointer gets a deleter that does nothing.
  std::shared_ptr<DestroyWithWeaponQuest> BreakWith(Weapon* w, int goal) {
    auto q = std::make_shared<DestroyWithWeaponQuest>();
    q->requirementsValue = {goal};
    q->requirementsWeapon = {RefTo(std::shared_ptr<Weapon>(w, [](Weapon*) {}))};
    q->rewardMultiplier = 2.5f;
    q->rewardType = RefTo(coin);
    return q;
  }
  // Counts coins but pays gems, so the reward can never be mistaken for the spending that is
  // counted.
  std::shared_ptr<SpendMonneyQuest> Spend(int amount, int reward) {
    auto q = std::make_shared<SpendMonneyQuest>();
    q->currencies = {RefTo(coin)};
    q->requiredAmounts = {amount};
    q->rewardList = {reward};
    q->rewardType = RefTo(gem);
    return q;
  }
  std::shared_ptr<UseWeaponsQuest> UseWeapons(int goal) {
    auto q = std::make_shared<UseWeaponsQuest>();
    q->goalList = {goal};
    q->rewardType = RefTo(coin);
    return q;
  }
  std::shared_ptr<PlayInRoomQuest> PlayRooms(int goal) {
    auto q = std::make_shared<PlayInRoomQuest>();
    q->goalList = {goal};
    q->rewardType = RefTo(coin);
    return q;
  }
  // The empty deleters leave model and weapon to the fixture. The const_cast is needed because the
  // reference holds a non-const pointer.
  std::shared_ptr<DestroyComboQuest> Combo(const VoxelBakedData* model, Weapon* w) {
    auto q = std::make_shared<DestroyComboQuest>();
    q->TargetInfos = {{RefTo(std::shared_ptr<VoxelBakedData>(const_cast<VoxelBakedData*>(model), [](VoxelBakedData*) {})), "Sofa"}};
    q->weapons = {RefTo(std::shared_ptr<Weapon>(w, [](Weapon*) {}))};
    q->rewardValue = 40;
    q->rewardType = RefTo(coin);
    return q;
  }
  // The order fixes the indices used in the tests: 0 break, 1 spend, 2 weapons, 3 rooms, 4 find.
  std::vector<std::shared_ptr<QuestItem>> Standard() {
    return {BreakWith(&pistol, 100), Spend(30, 5), UseWeapons(2), PlayRooms(2), Combo(&sofa, &rifle)};
  }
  std::vector<int> Progress() { return DailyQuest::questProgress; }
  void DestroyVoxels(int n) { DestructProgress::Destruct(n); }
  // A restart: nothing in memory survives, only the store.
  void Restart() {
    // Progress and wallet are both dropped before anything is read again, so a value seen
    // afterwards must come from the store. The clock is left alone, which lets a test set a new
    // date and then restart into it.
    DailyQuest::Reset();
    PlayerGlobalInfo::Reset();
    PlayerGlobalInfo::Load();
    DailyQuest::LoadProgress();
  }

  MemoryKeyValueStore store;
  std::shared_ptr<CurrencyItem> coin, gem;
  std::unique_ptr<Engine> engine;
  WeaponControl* control = nullptr;
  QuestObserver* observer = nullptr;
  TestGun pistol{"Pistol"}, rifle{"Rifle"}, nuke{"Nuke"};
  VoxelBakedData sofa, lamp;
};

TEST_F(Quests, EachKindCountsWhatItsNameSays) {
  auto quests = Standard();
  Observe(quests);
  ASSERT_EQ(observer->observingQuest.size(), 5u);
  EXPECT_EQ(quests[0]->QuestName(), "Break <color=green>100</color> blocks with <color=red>Pistol</color>");
  EXPECT_EQ(quests[0]->RewardsValue(), 250);
  EXPECT_EQ(quests[1]->QuestName(), "Spend <color=green>30</color> <color=#EAAC23>Coin</color> today");
  EXPECT_EQ(quests[4]->QuestName(), "Find and destroy <color=#EAAC23>Sofa</color> with <color=red>Rifle</color>");

  // Break with the pistol: each batch's voxels, but only while the pistol is held.
  DestroyVoxels(40);  // no weapon yet
  // Of the four batches only two count, 40 + 25 = 65. The first 40 came with no weapon held and
  // the last 90 came with the rifle.
  control->SetWeapon(&pistol);
  DestroyVoxels(40);
  DestroyVoxels(25);
  control->SetWeapon(&rifle);
  DestroyVoxels(90);
  EXPECT_EQ(Progress()[0], 65);

  // Spend: 10 then 20 of coins is 30; earning and spending gems add nothing.
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 100);
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, -10);
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, -20);
  PlayerGlobalInfo::UpdateCurrency(Currency::Gem, -3);
  EXPECT_EQ(Progress()[1], 30);

  // Weapons in a room: pistol and rifle so far; the same one again counts once; a new room starts
  // the count again while the day's best stays.
  EXPECT_EQ(Progress()[2], 2);
  control->SetWeapon(&pistol);
  DestroyVoxels(1);
  EXPECT_EQ(Progress()[2], 2);
  // Loading a room empties usedWeapon, so the next batch leaves just the pistol in it. The
  // reported progress keeps the higher value of 2, so changing rooms cannot undo what the day
  // already reached.
  SignalHub::OnGameLoad.Raise();
  DestroyVoxels(1);
  EXPECT_EQ(UseWeaponsQuest::usedWeapon.size(), 1u);
  EXPECT_EQ(Progress()[2], 2);

  // Rooms: the active scene's name, once each, kept in the store.
  EXPECT_EQ(Progress()[3], 1);
  EXPECT_EQ(Read(StoredKeys::PlayInRoomQuest), engine->activeScene().name);

  // The find: the right model with the right weapon, once.
  SignalHub::OnCompletelyDestroy.Raise(&sofa);  // with the pistol
  EXPECT_EQ(Progress()[4], 0);
  // The conditions are tried one at a time: first the right model with the wrong weapon, now the
  // wrong model with the right weapon. Only the signal after that meets both, and raising it again
  // leaves the counter at 1.
  control->SetWeapon(&rifle);
  SignalHub::OnCompletelyDestroy.Raise(&lamp);
  EXPECT_EQ(Progress()[4], 0);
  SignalHub::OnCompletelyDestroy.Raise(&sofa);
  SignalHub::OnCompletelyDestroy.Raise(&sofa);
  EXPECT_EQ(Progress()[4], 1);

  EXPECT_TRUE(NotifyDot::State(NotifyEventType::Quest)) << "the spend quest reached its goal";

  // Everything above was saved as it happened.
  const auto before = Progress();
  Restart();
  EXPECT_EQ(Progress(), before);
}

TEST_F(Quests, RoomsPlayedOnEarlierDaysCountAtOnce) {
  // Room names are stored as one text joined by commas. It must be written before Observe, because
  // the quest reports when it starts; two names meet the goal of 2 without a single voxel broken.
  Write(StoredKeys::PlayInRoomQuest, std::string("kitchen,bedroom"));
  Observe(Standard());
  EXPECT_EQ(Progress()[3], 2) << "reported when the quest starts";
}

TEST_F(Quests, ClaimedQuestsIgnoreReportsAndUnknownQuestsAreIgnored) {
  auto quests = Standard();
  Observe(quests);
  // The claimed mark takes the place of the counter in slot 1. The 10 coins spent next must not
  // change it, or the quest could be filled and claimed again.
  DailyQuest::MarkQuestClaimed(1);
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, -10);
  EXPECT_EQ(Progress()[1], DailyQuest::kClaimed);
  // This quest is of a kind that is in the day's list, but it is a different object. A report must
  // come from a listed quest itself, so no slot changes.
  auto stranger = Spend(1, 1);
  observer->QuestProgressUpdate(stranger.get());
  EXPECT_EQ(Progress(), (std::vector<int>{0, DailyQuest::kClaimed, 0, 0, 0}));
}

TEST_F(Quests, ANewDayStartsOverButTheSameDayNextMonthDoesNot) {
  Observe(Standard());
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, -12);
  DailyQuest::MarkChestClaimed(2);
  DailyQuest::SaveProgress();

  // The stored day is only the day of the month, so 3 April looks the same as 3 March and the 12
  // spent coins and the chest mark stay.
  SetDate(2027, 4, 3);  // same day of the month
  Restart();
  EXPECT_EQ(Progress()[1], 12);
  EXPECT_TRUE(DailyQuest::IsChestClaimed(2));

  // There is no restart here: GetTodayProgress itself notices that the stored 3 is not today's 4,
  // clears counters and chests and stores the new day.
  SetDate(2027, 4, 4);
  EXPECT_EQ(DailyQuest::GetTodayProgress(), std::vector<int>(5, 0));
  EXPECT_FALSE(DailyQuest::IsChestClaimed(2));
  EXPECT_EQ(Read(StoredKeys::Day), 4);
  EXPECT_EQ(Read(StoredKeys::DailyQuestChest), "");

  // The app runs past midnight: the next report starts the new day and counts in it.
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, -3);
  SetDate(2027, 4, 5, 0);
  // The 3 coins spent on the 4th go with the old day, while the 7 that set off the change already
  // belong to the 5th. With 7 more the counter is 14, not 17 and not 7.
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, -7);
  EXPECT_EQ(Read(StoredKeys::Day), 5);
  PlayerGlobalInfo::UpdateCurrency(Currency::Coin, -7);
  EXPECT_EQ(Progress()[1], 14);
}

TEST_F(Quests, AnUnreadableRecordStartsTheDayOverAndIsKeptAside) {
  // One kind of damage per row: the texts to put in the store, and the key under which the
  // unreadable one must turn up afterwards.
  struct Case {
    const char* name;
    std::string progress, chest;
    const char* keptKey;
  };
  const std::string goodProgress = ByteEncoder::Encrypt(DailyQuest::PackProgress({1, 2, 3, 4, 5}));
  const Case cases[] = {
      {"not base64", "%%%", "", "DailyQuestProgress_Unreadable"},
      {"another device", ByteEncoder::Encrypt(DailyQuest::PackProgress({1, 2, 3, 4, 5}), "other-device"), "",
       "DailyQuestProgress_Unreadable"},
      {"wrong length", ByteEncoder::Encrypt(Bytes(7, 1)), "", "DailyQuestProgress_Unreadable"},
      {"check word", ByteEncoder::Encrypt([] {
         // A single flipped bit keeps the length right, so the check word has to give the damage
         // away.
         Bytes b = DailyQuest::PackProgress({1, 2, 3, 4, 5});
         b[2] ^= 0x10;
         return b;
       }()), "", "DailyQuestProgress_Unreadable"},
      {"chest damaged", goodProgress, "AAAA", "DailyQuestChest_Unreadable"},
  };
  // A record of the five counters without the check word still reads.
  Bytes plain = DailyQuest::PackProgress({4, -1, 0, 9, 2});
  // Cutting the record to kPlainRecordBytes takes off the check word. The shorter form is a valid
  // length in its own right and must load its counters unchanged.
  plain.resize(DailyQuest::kPlainRecordBytes);
  Write(StoredKeys::Day, 3);
  Write(StoredKeys::DailyQuestProgress, ByteEncoder::Encrypt(plain));
  Restart();
  EXPECT_EQ(Progress(), (std::vector<int>{4, -1, 0, 9, 2}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Kept records of the row before are removed, because the first free key decides the name.
    // With one left over, this row's text would go under the name ending in _2.
    for (const char* k : {"DailyQuestProgress_Unreadable", "DailyQuestProgress_Unreadable_2",
                          "DailyQuestChest_Unreadable", "DailyQuestChest_Unreadable_2"})
      store.DeleteKey(k);
    // Day 3 matches the date from SetUp, so a reset seen below comes from the damage and not from
    // a change of day.
    Write(StoredKeys::Day, 3);
    Write(StoredKeys::DailyQuestProgress, c.progress);
    Write(StoredKeys::DailyQuestChest, c.chest);
    PlayerGlobalInfo::UpdateCurrency(Currency::Coin, 5);  // the wallet is not touched
    const int coins = PlayerGlobalInfo::GetCurrency(Currency::Coin);
    // The log's count runs on from row to row, so only its growth by exactly one can be checked.
    const int errors = Log::Count(LogLevel::Error);
    Restart();
    EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
    EXPECT_NE(Log::Last().find("start over"), std::string::npos) << Log::Last();
    // A damaged chest record costs the chest marks alone: the counters 1 to 5 survive that row,
    // while the other rows fall back to five zeros.
    const bool chestOnly = c.keptKey == std::string("DailyQuestChest_Unreadable");
    EXPECT_EQ(Progress(), (chestOnly ? std::vector<int>{1, 2, 3, 4, 5} : std::vector<int>(5, 0)))
        << "a readable progress record stays";
    EXPECT_EQ(DailyQuest::claimedChest, Bytes(6, 0));
    EXPECT_EQ(DailyQuest::KeptUnder(), c.keptKey);
    // The text is kept exactly as it was stored, not in a decoded form.
    EXPECT_EQ(store.GetString(c.keptKey), (chestOnly ? c.chest : c.progress));
    EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), coins);
    // The next start reads the fresh day without a new error.
    Restart();
    EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
    // A second unreadable record gets a key of its own, the first stays where it was.
    Write(StoredKeys::DailyQuestProgress, std::string("@@@@"));
    Restart();
    // In the chest row the plain key for progress is still free, so the new text takes it. In the
    // other rows that key is taken and the name with _2 is next.
    const std::string second = chestOnly ? "DailyQuestProgress_Unreadable" : "DailyQuestProgress_Unreadable_2";
    EXPECT_EQ(store.GetString(second), "@@@@");
    EXPECT_EQ(store.GetString(c.keptKey), (chestOnly ? c.chest : c.progress));
  }
}

// Puts the quest screen on top of the day's list, with a container for the cards and two chests.
// Tests set progress through DailyQuest and then call InitView to make the cards show it.
class QuestScreen : public Quests {
 protected:
  void Build(std::vector<std::shared_ptr<QuestItem>> quests) {
    Observe(std::move(quests));
    auto* screen = CreateObject("quest screen");
    screen->AddComponent<ui::RectTransform>();
    controller = screen->AddComponent<QuestController>();
    auto* list = CreateObject("list", &screen->transform());
    controller->dailyQuestContainer = Ref<ui::RectTransform>(list->AddComponent<ui::RectTransform>());
    // chests[0] needs 3 claimed quests and pays 30 coins, chests[1] needs 5 and pays 50. Both are
    // wired before the frame below runs, so the controller finds them there.
    for (int required : {3, 5}) {
      auto* c = CreateObject("chest", &screen->transform());
      c->AddComponent<ui::RectTransform>();
      auto* chest = c->AddComponent<DailyChest>();
      chest->requiredQuestCount = required;
      chest->rewardValue = required * 10;
      chest->currencyItem = RefTo(coin);
      chests.push_back(chest);
      controller->dailyChests.push_back(Ref<DailyChest>(chest));
    }
    engine->RunFrames(1, 0.02f);
  }
  // Finds a card by its quest, because the position in cards() changes with the sorting. Gives
  // null when no card has that index.
  QuestItemView* Card(int questIndex) {
    for (auto* c : controller->cards())
      if (c->questIndex == questIndex) return c;
    return nullptr;
  }
  QuestController* controller = nullptr;
  std::vector<DailyChest*> chests;
};

TEST_F(QuestScreen, ClaimPaysOnceSortsLastAndSurvivesARestart) {
  Build(Standard());
  ASSERT_EQ(controller->cards().size(), 5u);
  DailyQuest::UpdateProgress(0, 130);  // past the goal of 100
  DailyQuest::SaveProgress();
  controller->InitView();
  QuestItemView* done = Card(0);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(controller->cards().front(), done) << "the completed card comes first";
  // The counter was set to 130, but the text stops at the goal.
  EXPECT_EQ(done->progressText->text, "100/100");
  EXPECT_TRUE(done->IsCompleted());

  const int coins = PlayerGlobalInfo::GetCurrency(Currency::Coin);
  const int fromQuest = Read(StoredKeys::CoinsFromQuest);
  done->ClaimReward();
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), coins + 250);
  EXPECT_EQ(Read(StoredKeys::CoinsFromQuest), fromQuest + 250);
  // The claim sorts the list anew, so the card is looked up again instead of using the old
  // pointer.
  done = Card(0);
  EXPECT_EQ(controller->cards().back(), done) << "claimed cards sort last";
  EXPECT_EQ(done->progressText->text, "100/100");
  EXPECT_EQ(done->backgroundLook(), "claimed");
  EXPECT_TRUE(done->IsClaimed());
  // Two more tries, one through the card and one through the controller. Both ways in must see the
  // claimed mark and pay nothing.
  done->ClaimReward();
  controller->ClaimReward(done->questItem);
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), coins + 250) << "paid once";

  Restart();
  EXPECT_EQ(Progress()[0], DailyQuest::kClaimed);
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), coins + 250);

  // Not completed: the claim does nothing; a gem quest pays gems and no quest coins.
  const int gems = PlayerGlobalInfo::GetCurrency(Currency::Gem);
  controller->InitView();
  Card(1)->ClaimReward();
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Gem), gems);
  // 30 more coins bring the spend quest to its goal of 30, and the claim pays its 5 gems.
  // CoinsFromQuest stays at 250 above the start, as it counts coins only.
  DailyQuest::UpdateProgressDelta(1, 30);
  controller->InitView();
  Card(1)->ClaimReward();
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Gem), gems + 5);
  EXPECT_EQ(Read(StoredKeys::CoinsFromQuest), fromQuest + 250);
}

TEST_F(QuestScreen, AChestOpensOnClaimedQuestsNotCompletedOnes) {
  Build(Standard());
  for (int i = 0; i < 3; ++i) DailyQuest::UpdateProgress(i, 1000);
  controller->InitView();
  EXPECT_FALSE(chests[0]->canClaim) << "three completed, none claimed";
  const int coins = PlayerGlobalInfo::GetCurrency(Currency::Coin);
  // Claim checks the condition itself, so calling it on a locked chest pays nothing.
  chests[0]->Claim();
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), coins);

  // The claims alone must bring the count, the bar and the chests up to date, with no InitView in
  // between. The bar shows 3 claimed of 5 quests, which is 0.6.
  for (int i = 0; i < 3; ++i) Card(i)->ClaimReward();
  EXPECT_EQ(controller->claimedCount(), 3);
  EXPECT_FLOAT_EQ(controller->barFill(), 0.6f);
  EXPECT_TRUE(chests[0]->canClaim);
  EXPECT_FALSE(chests[1]->canClaim) << "the five-quest chest stays locked";
  EXPECT_TRUE(NotifyDot::State(NotifyEventType::Quest)) << "a chest can be claimed";
  // Read after the quest claims, which paid coins of their own, so the difference below is the
  // chest's 30 alone.
  const int paid = PlayerGlobalInfo::GetCurrency(Currency::Coin);
  const int fromQuest = Read(StoredKeys::CoinsFromQuest);
  chests[0]->Claim();
  chests[0]->Claim();
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), paid + 30);
  EXPECT_EQ(Read(StoredKeys::CoinsFromQuest), fromQuest + 30);
  EXPECT_TRUE(chests[0]->claimed());
  EXPECT_FALSE(NotifyDot::State(NotifyEventType::Quest)) << "nothing left to claim";

  Restart();
  // A chest is marked by the number of quests it needs, not by its place in dailyChests.
  EXPECT_TRUE(DailyQuest::IsChestClaimed(3));
  EXPECT_FALSE(DailyQuest::IsChestClaimed(5));
}

TEST_F(QuestScreen, TheGoButtonOfAnOpenQuestTakesThePlayerBackToTheRoom) {
  auto quests = Standard();
  // Set before Build, so that the card finds the behaviour when it is first made.
  quests[0]->questGoBehaviour.ptr = std::make_shared<BackToGameGo>();
  Build(quests);
  ASSERT_TRUE(Card(0)->goButton && Card(1)->goButton);
  EXPECT_TRUE(Card(0)->goButton->gameObject().activeSelf());
  EXPECT_FALSE(Card(1)->goButton->gameObject().activeSelf()) << "no go behaviour, no go button";
  Card(0)->Go();
  EXPECT_FALSE(controller->gameObject().activeSelf()) << "the quest screen closed";
  // The screen is opened again first; on a closed one the last check could not show that Go leaves
  // it open.
  controller->gameObject().SetActive(true);
  Card(1)->Go();  // a quest without a go behaviour does nothing
  EXPECT_TRUE(controller->gameObject().activeSelf());
}

TEST(NotifyDotTest, ADotShowsTheKindsOfItsOwnFlags) {
  Engine engine;
  // The flags form a bit mask: 1 is Quest, 2 is Achievement and 3 is both.
  auto make = [](int flags) {
    auto* o = CreateObject("button");
    auto* d = o->AddComponent<NotifyDot>();
    d->notifyEventType = flags;
    d->dot = Ref<GameObject>(CreateObject("dot", &o->transform()));
    return d;
  };
  NotifyDot* quest = make(1);
  NotifyDot* both = make(3);
  NotifyDot* achievement = make(2);
  engine.RunFrames(1, 0.02f);
  EXPECT_FALSE(both->visible());
  NotifyDot::SetNotifyEvent(NotifyEventType::Achievement, true);
  EXPECT_FALSE(quest->visible());
  EXPECT_TRUE(both->visible());
  EXPECT_TRUE(achievement->visible());
  EXPECT_TRUE(achievement->dot->activeSelf());
  NotifyDot::SetNotifyEvent(NotifyEventType::Quest, true);
  // The dot with both flags stays lit as long as one of its events is on. Here Quest holds it
  // while Achievement goes off, and the calls take effect without a frame in between.
  NotifyDot::SetNotifyEvent(NotifyEventType::Achievement, false);
  EXPECT_TRUE(quest->visible());
  EXPECT_TRUE(both->visible());
  EXPECT_FALSE(achievement->visible());
  EXPECT_TRUE(NotifyDot::IsAnythingCanBeClaimed());
}

}  // namespace
