// Destruction counters, the progress bar (fade, fill, label), the room offer at a quarter
// destroyed and the "playtime" report.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestData.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/DataDir.h"
#include "engine/services/Analytics.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/gameflow/ChangeRoomPanel.h"
#include "game/gameflow/DestructProgress.h"
#include "game/services/ServiceManager.h"

using namespace rb;

namespace {

// Follows a batch of destroyed voxels from the static counters in DestructProgress to the bar, its
// label, the room offer and the playtime report. Destruct updates the counters and raises
// OnDestruct; the bar component then tweens the fill over the next frames, while the offer and the
// report act on the counters at once. The tests therefore check some results right after Destruct
// and others only after Settle. Because the counters are static, each test starts from cleared
// ones and clears them again afterwards.
constexpr float kDt = 0.02f;

TEST(DestructCountersTest, BatchesAddUpAndReduceDividesBoth) {
  DestructProgress::ClearCounters();
  int raised = 0, lastBatch = -1;
  // The listener refers to local variables, so it has to be removed before the test returns.
  auto h = DestructProgress::OnDestruct.Add([&] { ++raised, lastBatch = DestructProgress::CachingDestroyedVoxel; });
  EXPECT_EQ(DestructProgress::Progress(), 0.f) << "nothing counted yet is no progress, not a division by zero";
  DestructProgress::TotalVoxel = 1001;
  DestructProgress::Destruct(120);
  DestructProgress::Destruct(31);
  EXPECT_EQ(DestructProgress::DestroyedVoxel, 151);
  EXPECT_EQ(raised, 2);
  // CachingDestroyedVoxel holds the latest batch only, 31, while DestroyedVoxel holds the sum,
  // 151.
  EXPECT_EQ(lastBatch, 31);
  DestructProgress::ReduceBy(2);
  // Integer division rounds both counters down: 1001 / 2 = 500 and 151 / 2 = 75.
  EXPECT_EQ(DestructProgress::TotalVoxel, 500);
  EXPECT_EQ(DestructProgress::DestroyedVoxel, 75);
  DestructProgress::ReduceBy(0);  // ignored rather than a division by zero
  EXPECT_EQ(DestructProgress::TotalVoxel, 500);
  DestructProgress::DestroyedVoxel = 900;
  // 900 of 500 would be 1.8; the progress is capped at 1.
  EXPECT_EQ(DestructProgress::Progress(), 1.f);
  DestructProgress::OnDestruct.Remove(h);
  DestructProgress::ClearCounters();
}

// Builds a bar and a hidden offer panel in code, wired as the component expects, with a build list
// whose only room is index 1.
class ProgressBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDataDir(rbtest::ScratchDir("progress"));
    ServiceManager::Reset();
    ServiceManager::SetAnalytics(&analytics);
    analytics.CheckDependencies({});
    DestructProgress::ClearCounters();
    // This value is static as well, so it is zeroed by hand to keep an earlier test's progress
    // out.
    DestructProgress::LastCalculateProgress = 0.f;
    engine = std::make_unique<Engine>();
    engine->AddModule<Tweens>();
    engine->scenes().SetBuildList({"menu", "room1"});
    engine->scenes().RegisterBuilder("room1", [](Scene&) {});

    auto* panelObj = CreateObject("offer");
    panel = panelObj->AddComponent<ChangeRoomPanel>();
    panel->mapImage = Ref<ui::Image>(panelObj->AddComponent<ui::Image>());
    // Icons are listed from room 1 on, so map index 1 shows the first entry.
    panel->mapIcons = {"🛋", "🍳", "🛏", "🚿", "🏢", "🎈"};
    // The panel starts hidden, so when a test finds it active, the bar has shown it.
    panelObj->SetActive(false);

    auto* barObj = CreateObject("bar");
    progress = barObj->AddComponent<DestructProgress>();
    group = barObj->AddComponent<ui::CanvasGroup>();
    fill = barObj->AddComponent<ui::Image>();
    label = CreateObject("label", &barObj->transform())->AddComponent<ui::Text>();
    progress->ChangeRoomPanel = Ref<ChangeRoomPanel>(panel);
    progress->canvasGroup = Ref<ui::CanvasGroup>(group);
    progress->progressBar = Ref<ui::Image>(fill);
    progress->text = Ref<ui::Text>(label);
    // The references must be in place before this frame, the component's first, which also sets
    // its start time to 0.02 s.
    engine->RunFrames(1, kDt);
    // With 1000 voxels one voxel is 0.1 %, the smallest step the label can show.
    DestructProgress::TotalVoxel = 1000;
  }
  void TearDown() override {
    // The engine goes first, so the components are destroyed while the analytics object is still
    // set.
    engine.reset();
    DestructProgress::ClearCounters();
    ServiceManager::Reset();
    SetDataDir(rbtest::RunDataDir());  // the run's folder, never the player's
  }
  void Settle() { engine->RunFrames(30, kDt); }  // past every 0.5 s animation

  MemoryAnalytics analytics;
  std::unique_ptr<Engine> engine;
  // These point into objects the engine owns and are not valid after TearDown resets it.
  ChangeRoomPanel* panel = nullptr;
  DestructProgress* progress = nullptr;
  ui::CanvasGroup* group = nullptr;
  ui::Image* fill = nullptr;
  ui::Text* label = nullptr;
};

TEST_F(ProgressBarTest, BarFadesInWithTheFirstDestructionAndFillsWithItsLabel) {
  EXPECT_EQ(group->alpha, 0.f);
  EXPECT_EQ(fill->fillAmount, 0.f);
  DestructProgress::Destruct(100);
  // The bar becomes barely visible in the Destruct call itself; the fade to 0.85 follows over the
  // next frames.
  EXPECT_FLOAT_EQ(group->alpha, 0.01f);
  // 0.24 s is about half of the animation, so the fill must lie strictly between its start and its
  // target.
  engine->RunFrames(12, kDt);
  EXPECT_GT(fill->fillAmount, 0.f);
  EXPECT_LT(fill->fillAmount, 0.1f);
  // The label follows the moving fill, not the final progress.
  EXPECT_EQ(label->text, DestructProgress::FormatPercent(fill->fillAmount));
  Settle();
  EXPECT_FLOAT_EQ(group->alpha, 0.85f);
  EXPECT_FLOAT_EQ(fill->fillAmount, 0.1f);
  EXPECT_EQ(label->text, "10.0%");
  EXPECT_FLOAT_EQ(DestructProgress::LastCalculateProgress, 0.1f);

  // A new batch mid-animation takes over from where the fill is.
  DestructProgress::Destruct(23);
  // Only 0.1 s passes, so the next batch arrives mid-animation. In the end 100 + 23 + 10 = 133 of
  // 1000 gives 13.3 %.
  engine->RunFrames(5, kDt);
  DestructProgress::Destruct(10);
  Settle();
  EXPECT_EQ(label->text, "13.3%");
  EXPECT_FLOAT_EQ(group->alpha, 0.85f) << "fades in once";
}

TEST_F(ProgressBarTest, RoomOfferAppearsAtAQuarterAndNotBefore) {
  // 249 of 1000 stays just below the quarter; the one voxel added later reaches exactly 0.25,
  // which is enough.
  DestructProgress::Destruct(249);
  Settle();
  EXPECT_FALSE(panel->gameObject().activeSelf());
  EXPECT_EQ(label->text, "24.9%");
  DestructProgress::Destruct(1);
  EXPECT_TRUE(panel->gameObject().activeSelf()) << "in the same update";
  EXPECT_TRUE(progress->didShowChangeRoomPanel);
  EXPECT_EQ(panel->randomMapIndex, 1) << "the only room the build list has";
  // The offer depends on the counters, so it does not wait for the bar to arrive at 25 %.
  EXPECT_LT(fill->fillAmount, 0.25f) << "the bar is still filling";
  Settle();
  EXPECT_EQ(label->text, "25.0%");
  EXPECT_EQ(panel->shownIcon(), "🛋");
  EXPECT_EQ(panel->mapImage->emoji, "🛋");

  // Declined: never again in this room.
  panel->OnNo();
  EXPECT_FALSE(panel->gameObject().activeSelf());
  // Progress rises to 55 %, yet the offer stays closed because it was already shown.
  DestructProgress::Destruct(300);
  Settle();
  EXPECT_FALSE(panel->gameObject().activeSelf());
}

TEST_F(ProgressBarTest, AcceptingTheOfferClearsTheCountersAndLoadsTheRoom) {
  DestructProgress::Destruct(400);
  ASSERT_TRUE(panel->gameObject().activeSelf());
  // The timer gets a running value first, so the check after OnYes shows a reset and not a timer
  // that never ran.
  ServiceManager::interDelayTime = 46.f;
  panel->OnYes();
  EXPECT_EQ(DestructProgress::TotalVoxel, 0);
  EXPECT_EQ(DestructProgress::DestroyedVoxel, 0);
  EXPECT_FALSE(ServiceManager::IsTimerInterReady()) << "the interstitial timer restarts";
  // The counters are cleared inside OnYes, but the scene changes only in the next frame.
  EXPECT_TRUE(engine->scenes().HasPendingLoad());
  engine->RunFrames(1, kDt);
  EXPECT_EQ(engine->activeScene().buildIndex, 1);
}

TEST_F(ProgressBarTest, PlaytimeIsSentOnceWhenTheRoomPassesNinetyFivePercent) {
  // These 2 s, and 1 s more below, give the report a play time to measure.
  engine->RunFrames(100, kDt);
  DestructProgress::Destruct(950);  // exactly 95 %: not beyond
  EXPECT_TRUE(analytics.Named("playtime").empty());
  engine->RunFrames(50, kDt);
  // 970 of 1000 is beyond 95 % and sends the event; the next batch, at 99 %, must not send a
  // second one.
  DestructProgress::Destruct(20);
  DestructProgress::Destruct(20);
  auto sent = analytics.Named("playtime");
  ASSERT_EQ(sent.size(), 1u);
  // Started at 0.02 s, now 3.02 s.
  EXPECT_EQ(sent[0].params, (std::vector<AnalyticsParam>{AnalyticsParam("value", 3), AnalyticsParam("map", "untitled")}));
  // A start time of -1 marks the report as sent.
  EXPECT_EQ(progress->startTime, -1.f);
}

TEST(ProgressFormatTest, OneDecimalAndAPercentSign) {
  EXPECT_EQ(DestructProgress::FormatPercent(0.f), "0.0%");
  EXPECT_EQ(DestructProgress::FormatPercent(0.25f), "25.0%");
  EXPECT_EQ(DestructProgress::FormatPercent(1.f), "100.0%");
  // 0.04 % rounds down to zero at one decimal.
  EXPECT_EQ(DestructProgress::FormatPercent(0.0004f), "0.0%");
}

}  // namespace
