// Achievements: the milestone ladder of one running counter, what each kind counts, the screen's
// cards and their order, the red dot, and authored data that cannot work.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "TestData.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/platform/DataDir.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/common/KeyValueStore.h"
#include "game/common/SignalHub.h"
#include "game/common/StoredKeys.h"
#include "game/economy/CurrencyItem.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/gameflow/DestructProgress.h"
#include "game/quests/Achievements.h"
#include "game/quests/NotifyDot.h"

using namespace rb;

namespace {

// Feeds game events to achievements backed by an in-memory store, then checks what was counted,
// paid, shown on cards and refused at load. An AchivementObserver connects the achievements to the
// events, so Observe comes before any event a test expects to be counted, while preset counters
// are written before Observe. Progress and claimed milestones are read back from the store under
// the achievement's name, and claims pay into PlayerGlobalInfo. Ladders built by Make have
// thresholds 100, 500 and 2000, paying 10, 20 and 30.
template <class T>
std::shared_ptr<T> Make(const std::string& name, std::shared_ptr<CurrencyItem> pay) {
  auto a = std::make_shared<T>();
  a->achivementName = name;
  a->displayName = name;
  a->descriptionPattern = "Reach {0}";
  a->milestones = {100, 500, 2000};
  // Rewards pair with milestones by position, so both lists need the same length.
  for (int amount : {10, 20, 30}) {
    AchivementBase::MilestoneReward r;
    r.currency.ptr = pay;
    r.amount = amount;
    a->milestoneRewards.push_back(r);
  }
  return a;
}

class Achievements : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data directory and the store are in place before Load runs. PlayerGlobalInfo is reached
    // through static calls and outlives a test, so it is reset here and again in TearDown.
    SetDataDir(rbtest::ScratchDir("achievements"));
    SetKeyValueStore(&store);
    PlayerGlobalInfo::Reset();
    PlayerGlobalInfo::Load();
    gem = std::make_shared<CurrencyItem>();
    gem->currencyName = "Gem";
    gem->currencyIcon = "G";
    gem->currencyType = Currency::Gem;
    engine = std::make_unique<Engine>();
  }
  void TearDown() override {
    // The engine goes first, while the store its components may use is still installed; the store
    // is then uninstalled before the fixture member it points to is destroyed.
    engine.reset();
    PlayerGlobalInfo::Reset();
    SetKeyValueStore(nullptr);
    SetDataDir(rbtest::RunDataDir());
  }
  AchivementObserver* Observe(std::vector<std::shared_ptr<AchivementBase>> list) {
    auto* o = CreateObject("achievements")->AddComponent<AchivementObserver>();
    for (auto& a : list) {
      AssetRef<AchivementBase> r;
      r.ptr = a;
      o->achivements.push_back(r);
    }
    // The list is filled before this first frame, so the observer starts with every achievement
    // already in it.
    engine->RunFrames(1, 0.02f);
    return o;
  }
  MemoryKeyValueStore store;
  std::shared_ptr<CurrencyItem> gem;
  std::unique_ptr<Engine> engine;
};

TEST_F(Achievements, MilestonesAreThresholdsOfOneCounterClaimedInTurn) {
  auto blocks = Make<DestroyBlockAchivement>("Blocks", gem);
  Observe({blocks});
  // 600 + 50 = 650 passes the thresholds 100 and 500 but not 2000, which leaves exactly two
  // milestones to claim.
  DestructProgress::Destruct(600);
  DestructProgress::Destruct(50);
  EXPECT_EQ(Read(StoredKeys::AchievementProgress, "Blocks"), 650);
  EXPECT_TRUE(NotifyDot::State(NotifyEventType::Achievement));

  auto* card = CreateObject("card")->AddComponent<AchivementItem>();
  card->achivementName = Ref<ui::Text>(CreateObject("n")->AddComponent<ui::Text>());
  card->achivementProgress = Ref<ui::Text>(CreateObject("p")->AddComponent<ui::Text>());
  card->achivementDescription = Ref<ui::Text>(CreateObject("d")->AddComponent<ui::Text>());
  // The button sits on an object of its own, because the card hides it by switching that object
  // off.
  card->claimButton = Ref<ui::Button>(CreateObject("b")->AddComponent<ui::Button>());
  struct Step {
    const char* name;
    const char* progress;
    const char* description;
    bool claimable;
  } steps[] = {{"Blocks 1", "650/100", "Reach 100", true},
               {"Blocks 2", "650/500", "Reach 500", true},
               {"Blocks 3", "650/2000", "Reach 2000", false}};
  const int gems = PlayerGlobalInfo::GetCurrency(Currency::Gem);
  int paid = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    card->SetAchivement(blocks.get());
    EXPECT_EQ(card->achivementName->text, s.name);
    EXPECT_EQ(card->achivementProgress->text, s.progress);
    EXPECT_EQ(card->achivementDescription->text, s.description);
    EXPECT_EQ(card->claimButton->gameObject().activeSelf(), s.claimable);
    // Claim is also called in the third step, where the button is hidden, to show that the card
    // refuses it and pays nothing.
    card->Claim();
    // The expected total goes from 0 to 10 on the first claim and to 30 on the second; the third
    // step leaves it at 30.
    if (s.claimable) paid += (paid == 0 ? 10 : 20);
    EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Gem), gems + paid);
  }
  // 650 / 2000 = 0.325, the share of the milestone now showing.
  EXPECT_NEAR(card->progress, 0.325f, 1e-4f);
  // The stored value is the number of milestones claimed, which is also the index of the next one.
  EXPECT_EQ(Read(StoredKeys::AchievementMilestone, "Blocks"), 2) << "the unreached milestone was not claimed";
  EXPECT_EQ(Read(StoredKeys::AchievementProgress, "Blocks"), 650) << "claims never lower the counter";

  // The last milestone: paid once, then the counter stops and the card shows it done.
  DestructProgress::Destruct(1500);
  // The counter is now 650 + 1500 = 2150, past 2000, so the third reward of 30 brings the total
  // paid to 60.
  EXPECT_TRUE(blocks->Claim());
  EXPECT_FALSE(blocks->Claim());
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Gem), gems + 60);
  EXPECT_TRUE(blocks->AllClaimed());
  DestructProgress::Destruct(99);
  // The last 99 are ignored; a counter still running would read 2249.
  EXPECT_EQ(blocks->CurrentProgress(), 2150);
  card->SetAchivement(blocks.get());
  EXPECT_EQ(card->achivementProgress->text, "2150/2000");
  EXPECT_EQ(card->achivementDescription->text, "Reach 2000");
  EXPECT_FALSE(card->claimButton->gameObject().activeSelf());
}

TEST_F(Achievements, EachKindCountsOnlyItsOwnSignal) {
  auto gems = Make<SpendAchievement>("SpendGem", gem);
  gems->currency = Currency::Gem;
  auto coins = Make<SpendAchievement>("SpendCoin", gem);
  coins->currency = Currency::Coin;
  auto ragdolls = Make<UnlockSomethingAchievement>("UnlockRagdoll", gem);
  ragdolls->productType = ProductType::Ragdoll;
  auto maps = Make<UnlockSomethingAchievement>("UnlockMap", gem);
  maps->productType = ProductType::Map;
  auto killed = Make<DestroyRagdollAchivement>("Ragdolls", gem);
  Observe({gems, coins, ragdolls, maps, killed});

  PlayerGlobalInfo::UpdateCurrency(Currency::Gem, 100);
  // Only the spending counts, and as a positive amount: the 100 gained leave the counter alone and
  // the -40 moves it to 40.
  PlayerGlobalInfo::UpdateCurrency(Currency::Gem, -40);
  SignalHub::OnPurchaseSuccess.Raise(ProductType::Ragdoll);
  // No achievement here watches Weapon, so the ragdoll counter stays at 1 and the map counter at
  // 0.
  SignalHub::OnPurchaseSuccess.Raise(ProductType::Weapon);
  SignalHub::OnRagdollDestroy.Raise();
  SignalHub::OnRagdollDestroy.Raise();
  struct Want {
    const char* name;
    int counter;
  } wants[] = {{"SpendGem", 40}, {"SpendCoin", 0}, {"UnlockRagdoll", 1}, {"UnlockMap", 0}, {"Ragdolls", 2}};
  for (const Want& w : wants) EXPECT_EQ(Read(StoredKeys::AchievementProgress, w.name), w.counter) << w.name;
}

TEST_F(Achievements, TheScreenListsFullestFirstAndTheDotFollowsWhatCanBeClaimed) {
  auto a = Make<DestroyRagdollAchivement>("A", gem);
  auto b = Make<SpendAchievement>("B", gem);
  auto c = Make<DestroyBlockAchivement>("C", gem);
  b->currency = Currency::Gem;
  Write(StoredKeys::AchievementProgress, "A", 30);
  Write(StoredKeys::AchievementProgress, "B", 120);
  Write(StoredKeys::AchievementProgress, "C", 2500);
  // Three claims out of three milestones mark C as finished, although no reward was paid in this
  // test.
  Write(StoredKeys::AchievementMilestone, "C", 3);  // everything claimed
  Observe({a, b, c});
  EXPECT_TRUE(NotifyDot::State(NotifyEventType::Achievement)) << "B is past its first milestone";

  auto* screen = CreateObject("screen");
  screen->AddComponent<ui::RectTransform>();
  auto* controller = screen->AddComponent<AchievementController>();
  controller->achivementContainer =
      Ref<ui::RectTransform>(CreateObject("list", &screen->transform())->AddComponent<ui::RectTransform>());
  // The container has to be set before this frame, in which the controller builds its cards.
  engine->RunFrames(1, 0.02f);
  ASSERT_EQ(controller->cards().size(), 3u);
  // B stands at 120/100 and A at 30/100, so B leads. C has the highest ratio, 2500/2000, yet comes
  // last because it has nothing left to claim.
  EXPECT_EQ(controller->cards()[0]->achivement, b.get());
  EXPECT_EQ(controller->cards()[1]->achivement, a.get());
  EXPECT_EQ(controller->cards()[2]->achivement, c.get()) << "the finished one last";

  // After this claim B's next threshold is 500, which 120 does not reach, so the dot goes out. The
  // claim rebuilds the list, so cards must be fetched again rather than kept across it.
  controller->cards()[0]->Claim();
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Gem), 10);
  ASSERT_EQ(controller->cards().size(), 3u) << "rebuilt";
  EXPECT_FALSE(NotifyDot::State(NotifyEventType::Achievement)) << "nothing left to claim";
}

TEST(AchievementData, AuthoredLaddersThatCannotWorkAreNamed) {
  const std::string dir = rbtest::ScratchDir("achievement-data");
  // The scratch directory supplies the bad files, while the second root lets their
  // economy/gem.json reference resolve, so each case fails only for its own mistake.
  AssetDatabase::SetRoots({dir, RUBBLE_ASSET_DIR});
  AssetDatabase::Clear();
  struct Case {
    const char* json;
    const char* pointer;
  } cases[] = {
      {R"({"type": "DestroyBlockAchivement", "achivementName": "x", "milestones": [10, 5],
           "milestoneRewards": [{"currency": "economy/gem.json", "amount": 1}, {"currency": "economy/gem.json", "amount": 1}]})",
       "/milestones/1"},
      {R"({"type": "DestroyBlockAchivement", "achivementName": "x", "milestones": [10, 50],
           "milestoneRewards": [{"currency": "economy/gem.json", "amount": 1}]})",
       "/milestoneRewards"},
      {R"({"type": "DestroyBlockAchivement", "milestones": [10], "milestoneRewards": [{"currency": "economy/gem.json"}]})",
       "/achivementName"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own file name, so an earlier load cannot stand in for it.
    const std::string rel = "bad" + std::to_string(n++) + ".json";
    // The temporary stream closes at the end of the statement, so the text is on disk before Load
    // reads it.
    std::ofstream(std::filesystem::path(dir) / rel) << c.json;
    try {
      AssetDatabase::Load(rel);
      ADD_FAILURE() << rel << " loaded";
    } catch (const AssetError& e) {
      // The message must name both the file and the place in it: the first case expects
      // "bad0.json: /milestones/1", since 5 at index 1 is below the 10 before it.
      EXPECT_NE(std::string(e.what()).find(rel + ": " + c.pointer), std::string::npos) << e.what();
    }
  }
  // Roots and cache belong to the whole process, so they are restored for the tests that follow.
  AssetDatabase::Clear();
  AssetDatabase::SetRoots({RUBBLE_GEN_ASSET_DIR, RUBBLE_ASSET_DIR});
}

}  // namespace
