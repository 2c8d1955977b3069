// The room controller: break sounds, reward drops (timing, formula, flight), the gravity
// divider, view mode, leaving and the "out_event" report.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestData.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Diagnostics.h"
#include "engine/assets/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/DataDir.h"
#include "engine/services/Analytics.h"
#include "engine/tween/Tween.h"
#include "game/common/KeyValueStore.h"
#include "game/common/StoredKeys.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/gameflow/CameraController.h"
#include "game/gameflow/CurrencyDrop.h"
#include "game/gameflow/DestructProgress.h"
#include "game/gameflow/GameplayScene.h"
#include "game/services/ServiceManager.h"

using namespace rb;

namespace {

// Runs GameplayScene in a small engine and checks what it does with broken voxels, from sounds to
// paid-out currency, and how a room is viewed, reloaded and left. The fixture stands in for the
// screens around the room with a Presenter that records sounds and can hold back the loading
// panel. Time moves only through RunFrames and RunUntil, so each delay is a number of frames. A
// room reads its settings in its first frame, so anything it needs at the start has to be set
// before that frame. Listeners on the static events have to be removed by the test that adds them.
constexpr float kDt = 0.02f;  // one physics step per frame

// Sets up a room test with physics, tweens, an in-memory store and analytics. TearDown destroys
// the engine before it resets the services, so a room that is still alive can report its leaving.
class RoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDataDir(rbtest::ScratchDir("room"));
    SetKeyValueStore(&store);
    ServiceManager::Reset();
    ServiceManager::SetAnalytics(&analytics);
    analytics.CheckDependencies({});
    PlayerGlobalInfo::Reset();
    PlayerGlobalInfo::Load();
    DestructProgress::ClearCounters();
    // A fixed seed makes the reward draws the same in every run.
    Random::Seed(7);
    engine = std::make_unique<Engine>();
    engine->AddModule<PhysicsWorld>();
    engine->AddModule<Tweens>();
    // The presenter is set before a room exists, because a room calls it in its first frame to
    // hide the loading panel.
    GameplayScene::SetPresenter(&presenter);
  }
  void TearDown() override {
    engine.reset();
    ServiceManager::Reset();
    PlayerGlobalInfo::Reset();
    SetKeyValueStore(nullptr);
    SetDataDir(rbtest::RunDataDir());  // the run's folder, never the player's
  }
  // Makes a room with both drop models and runs its first frame. That frame counts in the timings
  // below: 1 + 140 frames are 2.82 s.
  GameplayScene* MakeRoom() {
    auto* gs = CreateObject("room")->AddComponent<GameplayScene>();
    gs->coinModel.ptr = AssetDatabase::Load<Template>("templates/coin_drop.json");
    gs->gemModel.ptr = AssetDatabase::Load<Template>("templates/gem_drop.json");
    engine->RunFrames(1, kDt);
    return gs;
  }
  // Makes ten silent samples; only the name matters, since the presenter records it.
  static AssetRef<AudioClip> Clip(const std::string& name) {
    AssetRef<AudioClip> r;
    r.ptr = AudioClip::FromSamples(name, std::vector<std::int16_t>(10, 0), 1, 22050);
    return r;
  }

  // One sound played, with the game time at which the room asked for it.
  struct Played {
    std::string clip;
    float at;
  };
  // The screens around the room: records its sounds and panel calls; holds the cover on request.
  struct Presenter : RoomPresenter {
    explicit Presenter(std::vector<Played>* p) : played(p) {}
    std::vector<Played>* played;
    int hidden = 0;
    bool holdCover = false;
    std::function<void()> whenCovered;
    // Normally the next step runs at once, inside this call. With holdCover set it is stored until
    // the test calls whenCovered, which plays the part of a panel still closing.
    void ShowLoadingPanel(std::function<void()> next) override {
      if (holdCover)
        whenCovered = std::move(next);
      else
        next();
    }
    void HideLoadingPanel() override { ++hidden; }
    bool PlaySfx(const std::shared_ptr<AudioClip>& c, float) override {
      played->push_back({c->name(), Time::time});
      return true;
    }
  };
  MemoryKeyValueStore store;
  MemoryAnalytics analytics;
  std::vector<Played> played;
  Presenter presenter{&played};
  // Declared last and so destroyed first, before the store, analytics and presenter that its
  // objects use.
  std::unique_ptr<Engine> engine;
};

// One small sound for every full ten voxels, at most four, and a big one from 50 up. So 39 gives 3
// small, 49 gives 4, and 75 gives 4 and the big one.
TEST(GameplaySceneRules, BreakSoundsPerBatchSize) {
  struct Case {
    int count, small;
    bool big;
  } cases[] = {{0, 0, false},  {9, 0, false},  {10, 1, false}, {19, 1, false}, {39, 3, false},
               {40, 4, false}, {49, 4, false}, {50, 4, true},   {75, 4, true},  {5000, 4, true}};
  for (const Case& c : cases) {
    auto s = GameplayScene::BreakSoundsFor(c.count);
    EXPECT_EQ(s.small, c.small) << c.count;
    EXPECT_EQ(s.big, c.big) << c.count;
  }
}

// The reward is the rounded seconds, capped at 8, plus a bonus chosen by r: 25 below 15, 15 from
// 15 to 19, 10 from 20 to 98 and nothing at 99. For 9 s and r = 0 that is 8 + 25 = 33. The cases
// sit on both sides of each bonus limit.
TEST(GameplaySceneRules, CoinFormula) {
  struct Case {
    float seconds;
    int r, coins;
  } cases[] = {
      {4.4f, 50, 14}, {4.4f, 99, 4},  {9.f, 50, 18},  {9.f, 0, 33},  {30.f, 99, 8},  // capped at 8
      {4.f, 14, 29},  {4.f, 15, 19},  {4.f, 19, 19},  {4.f, 20, 14}, {4.f, 98, 14},
      {2.5f, 99, 2},  {3.5f, 99, 4},  {0.f, 99, 0},  // halves round to even
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameplayScene::CoinReward(c.seconds, c.r), c.coins) << c.seconds << " s, r = " << c.r;
}

TEST_F(RoomTest, BreakSoundsAreSpacedFiftyMillisecondsWithTheBigOneAtOnce) {
  auto* gs = MakeRoom();
  gs->voxelSFX = {Clip("small")};
  gs->voxelSFXBig = {Clip("big")};
  // Nine voxels are below the first ten, so there is no sound at all.
  gs->OnVoxelBreak(9);
  EXPECT_TRUE(played.empty());
  float t0 = Time::time;
  gs->OnVoxelBreak(75);
  ASSERT_EQ(played.size(), 2u);  // the first small one and the big one at once
  EXPECT_EQ(played[0].clip, "small");
  EXPECT_EQ(played[1].clip, "big");
  // 0.2 s is enough for the last small sound, due 0.15 s after the batch.
  engine->RunFrames(20, 0.01f);
  ASSERT_EQ(played.size(), 5u);
  for (std::size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(played[i].clip, "small");
    // Entry 2 is the second small sound, due at 0.05 s; entries 3 and 4 follow at 0.10 and 0.15 s.
    // A sound can only start on a frame, so each may be off by one 0.01 s step.
    EXPECT_NEAR(played[i].at - t0, 0.05f * static_cast<float>(i - 1), 0.011f);
  }
  // A room without break sounds plays nothing and does not fail.
  gs->voxelSFX.clear();
  gs->voxelSFXBig.clear();
  gs->OnVoxelBreak(75);
  // Runs on for 0.1 s so that a delayed sound would be caught too.
  engine->RunFrames(10, 0.01f);
  EXPECT_EQ(played.size(), 5u);
}

TEST_F(RoomTest, DropsComeAtMostOncePerCountdownAndPayOnArrival) {
  auto* gs = MakeRoom();
  // Takes the random part out of the first wait, leaving exactly 3 s.
  gs->randomRewardCurrencyAdjust = 0.f;
  engine->RunFrames(140, kDt);  // 2.82 s into the game: not yet beyond 0 + 3 + 0
  gs->CreateRewardAtPosition({0, 1, 0});
  EXPECT_EQ(gs->dropsCreated(), 0);
  // Brings the time to 3.02 s, just beyond the wait.
  engine->RunFrames(10, kDt);
  gs->CreateRewardAtPosition({0, 1, 0});
  ASSERT_EQ(gs->dropsCreated(), 1);
  float dropTime = gs->lastDropTime;
  EXPECT_FLOAT_EQ(dropTime, Time::time);
  // The drop draws a new random part for the next wait, which is then between 3 and 6 s.
  EXPECT_GE(gs->randomRewardCurrencyAdjust, 0.f);
  EXPECT_LE(gs->randomRewardCurrencyAdjust, 3.f);

  // The drop: launched upwards with no collider, lands after 1 s, kinematic pickup after 3 s,
  // pays at 4 s.
  auto drops = gs->gameObject().GetComponentsInChildren<CurrencyDrop>();
  ASSERT_EQ(drops.size(), 1u);
  // The Ref turns empty when the drop is destroyed, and that is how the loop below notices the
  // payment.
  Ref<CurrencyDrop> drop(drops[0]);
  EXPECT_FALSE(drop->GetComponent<Collider>()->enabled());
  engine->RunFrames(10, kDt);
  EXPECT_GT(drop->transform().position().y, 2.f);

  // A second batch a second later drops nothing.
  engine->RunFrames(40, kDt);
  gs->CreateRewardAtPosition({0, 1, 0});
  EXPECT_EQ(gs->dropsCreated(), 1);
  EXPECT_EQ(drop->stage(), CurrencyDrop::Stage::Landing);
  EXPECT_TRUE(drop->GetComponent<Collider>()->enabled());
  EXPECT_TRUE(drop->Trail->activeSelf()) << "the trail follows the drop until it flies to the counter";
  EXPECT_FALSE(drop->GetComponent<Rigidbody>()->isKinematic());
  // The limit of 200 frames keeps a stuck drop from hanging the test.
  engine->RunUntil([&] { return drop->stage() == CurrencyDrop::Stage::ToCounter; }, 200, kDt);
  EXPECT_NEAR(Time::time - dropTime, 3.f, kDt + 1e-4f);
  EXPECT_TRUE(drop->GetComponent<Rigidbody>()->isKinematic());
  EXPECT_FALSE(drop->Trail->activeSelf());
  EXPECT_FALSE(drop->GetComponent<Collider>()->enabled());
  // Flying to the counter pays nothing yet; the money comes on arrival.
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), 0);
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Gem), 0);
  engine->RunUntil([&] { return !drop; }, 200, kDt);
  EXPECT_NEAR(Time::time - dropTime, 4.f, 2 * kDt + 1e-4f);

  int coins = PlayerGlobalInfo::GetCurrency(Currency::Coin);
  int gems = PlayerGlobalInfo::GetCurrency(Currency::Gem);
  // A drop is either gems or coins, never both. Either result is accepted, so the test does not
  // depend on what the seed draws.
  if (gems) {
    EXPECT_EQ(gems, 2);
    EXPECT_EQ(coins, 0);
  } else {
    // t = 4 s since the drop, plus one of the bonuses.
    EXPECT_TRUE(coins == 4 || coins == 14 || coins == 19 || coins == 29) << coins;
    // Coins earned in play are also added to a stored total of their own.
    EXPECT_EQ(Read(StoredKeys::CoinsFromPlaying, store), coins);
  }
}

// On its way to the counter the pickup comes towards the camera; it must stay about the size of
// the counter's icon on the screen (a coin a metre from the lens once covered half the room), show
// its face rather than its edge, and end on the counter.
TEST_F(RoomTest, APickupKeepsAnIconSizeOnTheScreenAllTheWayToItsCounter) {
  GameObject* camGo = CreateObject("Camera");
  camGo->transform().SetPosition({0.f, 2.f, -8.f});
  camGo->transform().LookAt({0.f, 1.f, 0.f});
  Camera* cam = camGo->AddComponent<Camera>();
  engine->RunFrames(200, kDt);  // past the first countdown
  auto* gs = MakeRoom();
  gs->mainCamera = Ref<Camera>(cam);
  gs->CreateRewardAtPosition({1.f, 1.f, 0.f});
  auto drops = gs->gameObject().GetComponentsInChildren<CurrencyDrop>();
  ASSERT_EQ(drops.size(), 1u);
  Ref<CurrencyDrop> drop(drops[0]);
  engine->RunUntil([&] { return drop->stage() == CurrencyDrop::Stage::ToCounter; }, 400, kDt);
  // RunUntil also returns when its frames run out, so the stage is checked before the flight is
  // measured.
  ASSERT_EQ(drop->stage(), CurrencyDrop::Stage::ToCounter);

  const float height = static_cast<float>(cam->pixelSize().y);
  GameObject* model = drop->currencyModel.Get();
  ASSERT_NE(model, nullptr);
  // The model's own scale is read once, while screenSize reads the drop's scale again in each
  // frame.
  const glm::vec3 modelScale = model->transform().localScale();
  const float modelExtent = std::max({modelScale.x, modelScale.y, modelScale.z});
  // Measures the pickup in pixels by projecting its centre and a point one extent away along the
  // camera's up axis. That axis is parallel to the picture, so the distance shows the size and not
  // the viewing angle.
  auto screenSize = [&] {
    const glm::vec3 p = drop->transform().position();
    const glm::vec3 s = drop->transform().localScale();
    const float extent = std::max({s.x, s.y, s.z}) * modelExtent;
    return glm::length(glm::vec2(cam->WorldToScreenPoint(p + cam->transform().up() * extent)) -
                       glm::vec2(cam->WorldToScreenPoint(p)));
  };
  // The model's up axis must point back at the camera, to within about 8 degrees.
  EXPECT_GT(glm::dot(model->transform().up(), -cam->transform().forward()), 0.99f)
      << "the coin shows its face, not its edge";

  // The start values are extreme on purpose, so the first sample replaces both.
  float smallest = 1e9f, largest = 0.f, last = 0.f;
  glm::vec2 lastScreen{0.f};
  // Samples before each frame, because the drop is gone after the last one; last and lastScreen
  // then keep its final visible state.
  while (drop) {
    last = screenSize();
    lastScreen = drop->screenPosition();
    smallest = std::min(smallest, last);
    largest = std::max(largest, last);
    engine->RunFrames(1, kDt);
  }
  EXPECT_LE(largest, 0.1f * height) << "never much larger than the counter's icon";
  EXPECT_GE(smallest, 0.025f * height) << "never a dot";
  EXPECT_NEAR(last, 0.06f * height, 0.01f * height) << "ends about as large as the icon";
  EXPECT_LT(glm::length(lastScreen - gs->GetCoinTextWorldPosition()), 0.05f * height) << "ends on its counter";
  // The sum is checked because the drop may have been either currency.
  EXPECT_GT(PlayerGlobalInfo::GetCurrency(Currency::Coin) + PlayerGlobalInfo::GetCurrency(Currency::Gem), 0);
}

TEST_F(RoomTest, FirstBatchOfARoomDropsAtOnceAndADropLeftBehindPaysNothing) {
  // The wait counts from lastDropTime, which is 0 in a new room, so after 10 s it is long over.
  engine->RunFrames(500, kDt);  // the game has run 10 s before the room starts
  auto* gs = MakeRoom();
  EXPECT_EQ(gs->startGameTime, 10);
  EXPECT_EQ(gs->lastDropTime, 0.f);
  gs->CreateRewardAtPosition({0, 0, 0});
  EXPECT_EQ(gs->dropsCreated(), 1);
  // After 2 s the drop has landed but has not yet left for the counter.
  engine->RunFrames(100, kDt);
  // The drop is a child of the room and is destroyed with it.
  Destroy(&gs->gameObject());  // leave the room while the drop flies
  // 4 s more takes the time well past the moment at which the drop would have paid.
  engine->RunFrames(200, kDt);
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Coin), 0);
  EXPECT_EQ(PlayerGlobalInfo::GetCurrency(Currency::Gem), 0);
  EXPECT_EQ(GameplayScene::Instance(), nullptr);
}

TEST_F(RoomTest, EffectPoolsAreMadeByNameFromTheListAndRotate) {
  Template fx, beam;
  fx.objectJson = R"({"name": "fx"})";
  beam.objectJson = R"({"name": "beam"})";
  // The templates are local variables, so the shared pointer gets a deleter that does nothing; the
  // default one would delete an object on the stack.
  auto ref = [](Template& t) { return AssetRef<Template>{std::shared_ptr<Template>(&t, [](Template*) {})}; };
  std::vector<AssetProblem> problems;
  // Collects the problems reported while the pools are built, as long as the sink is in scope.
  Diagnostics::ScopedSink sink([&](const AssetProblem& p) { problems.push_back(p); });
  // MakeRoom is not used because it runs the first frame, and the pools are built from the list in
  // that frame.
  auto* gs = CreateObject("room")->AddComponent<GameplayScene>();
  gs->effectPools = {{"bullet", ref(fx), 40}, {"lazer", ref(beam), 1}, {"lazer", ref(fx), 5}, {"flame", {}, 1}};
  engine->RunFrames(1, kDt);
  EXPECT_EQ(presenter.hidden, 1);
  Pool* bullets = gs->fxPools.Get("bullet");
  Pool* lazer = gs->fxPools.Get("lazer");
  ASSERT_TRUE(bullets);
  ASSERT_TRUE(lazer);
  EXPECT_EQ(gs->fxPools.Get("flame"), nullptr) << "no template, no pool";
  EXPECT_EQ(gs->fxPools.Get("silk"), nullptr) << "not listed, no pool";
  EXPECT_EQ(bullets->QueuedCount(), 40u);
  GameObject* first = bullets->Get();
  // The other 39 calls must hand out different objects before the first one comes round again.
  for (int i = 1; i < 40; ++i) EXPECT_NE(bullets->Get(), first);
  EXPECT_EQ(bullets->Get(), first) << "the 41st shot reuses the oldest effect";
  // A pool of one returns the same object each time. Had the second "lazer" entry, with five,
  // replaced the first, these two would differ.
  EXPECT_EQ(lazer->Get(), lazer->Get());
  // Tests only the start of the name, so a suffix on the pooled copy does not matter.
  EXPECT_EQ(lazer->Get()->name.rfind("beam", 0), 0u) << "the first of two entries with one name is kept";
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].message.find("listed twice"), std::string::npos) << problems[0].message;
  // Entries count from 0, so index 2 is the third entry, the repeated "lazer".
  EXPECT_NE(problems[0].where.find("effectPools/2/name"), std::string::npos) << problems[0].where;
  EXPECT_NE(problems[1].message.find("no effect template"), std::string::npos) << problems[1].message;
}

TEST_F(RoomTest, ReloadGoesBehindTheLoadingPanelToTheSameRoom) {
  engine->scenes().SetBuildList({"menu", "room1", "room2"});
  int builds = 0;
  engine->scenes().RegisterBuilder("room2", [&](Scene&) { ++builds; });
  // Makes room2 the active scene, so that Reload has a build index to return to; this is the first
  // of the two builds counted.
  engine->scenes().LoadScene(2);
  engine->RunFrames(1, kDt);
  auto* gs = MakeRoom();
  presenter.holdCover = true;
  gs->Reload();
  // Three frames would be enough for a load to happen if Reload did not wait for the panel.
  engine->RunFrames(3, kDt);
  EXPECT_EQ(builds, 1) << "nothing loads until the panel covers the screen";
  ASSERT_TRUE(presenter.whenCovered);
  // Running the stored step requests the load, and the next frame builds the room again.
  presenter.whenCovered();
  engine->RunFrames(1, kDt);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(engine->activeScene().buildIndex, 2);
}

TEST_F(RoomTest, AnalyticsEventsGoToTheDataDirectoryAsJsonLines) {
  ServiceManager::SetAnalytics(nullptr);  // the default file sink
  // Covers the three forms of an event: no parameter, a text value and a number.
  ServiceManager::TryLog("first");
  ServiceManager::TryLog("second", "map", "room1");
  ServiceManager::TryLog("third", "value", 3);
  EXPECT_EQ(ServiceManager::EventsWritten(), 3);
  std::ifstream in(DataDir() + "/analytics.jsonl");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u);
  // The quotes are part of the search, so the name must be written as a JSON string.
  EXPECT_NE(lines[1].find("\"second\""), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("\"room1\""), std::string::npos) << lines[1];
  ServiceManager::SetAnalytics(&analytics);
}

TEST_F(RoomTest, LooseGravityRunsOnEveryFifthPhysicsStep) {
  MakeRoom();
  int steps = 0;
  // The event is static and the listener counts in a local variable, so it is removed before the
  // test ends.
  auto h = GameplayScene::OnLooseGravityStep.Add([&] { ++steps; });
  engine->RunFrames(50, kDt);
  GameplayScene::OnLooseGravityStep.Remove(h);
  // 50 frames make 50 physics steps, and every fifth one gives 10.
  EXPECT_EQ(steps, 10);
}

TEST_F(RoomTest, ViewModeSwapsControlsForTheCameraController) {
  auto* gs = MakeRoom();
  auto* camObj = CreateObject("cameraController");
  gs->cameraController = Ref<CameraController>(camObj->AddComponent<CameraController>());
  // The controller starts switched off, as in normal play, so the first toggle has to turn it on.
  camObj->SetActive(false);
  auto* controls = CreateObject("controls");
  gs->hideWhenViewMode = {Ref<GameObject>(controls)};
  std::vector<bool> changes;
  auto h = GameplayScene::OnViewModeChanged.Add([&](bool v) { changes.push_back(v); });
  gs->ViewModeToggle();
  EXPECT_TRUE(gs->isViewMode);
  EXPECT_TRUE(camObj->activeSelf());
  EXPECT_FALSE(controls->activeSelf());
  gs->ViewModeToggle();
  EXPECT_FALSE(gs->isViewMode);
  EXPECT_FALSE(camObj->activeSelf());
  EXPECT_TRUE(controls->activeSelf());
  GameplayScene::OnViewModeChanged.Remove(h);
  // One event per toggle, carrying the new state.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(RoomTest, LeavingReportsPlayTimeProgressMapAndPreset) {
  engine->scenes().SetBuildList({"menu", "room1"});
  bool menuBuilt = false;
  engine->scenes().RegisterBuilder("menu", [&](Scene&) { menuBuilt = true; });
  // The room is made by the scene builder, so it belongs to room1 and the report carries that map
  // name.
  engine->scenes().RegisterBuilder("room1", [&](Scene&) {
    CreateObject("room")->AddComponent<GameplayScene>();
  });
  engine->scenes().LoadScene(1);
  engine->RunFrames(1, kDt);
  engine->RunFrames(100, kDt);  // 2 s in the room
  store.SetInt("GameSettingPreset", 1);
  // The report takes its progress from this value. It agrees with the counters below, 300 / 800 =
  // 0.375.
  DestructProgress::LastCalculateProgress = 0.375f;
  DestructProgress::TotalVoxel = 800;
  DestructProgress::DestroyedVoxel = 300;
  ASSERT_NE(GameplayScene::Instance(), nullptr);
  GameplayScene::Instance()->BackToMenu();
  // The counters are already zero when BackToMenu returns, before the menu has loaded.
  EXPECT_EQ(DestructProgress::TotalVoxel, 0);  // the next scene counts from zero
  EXPECT_EQ(DestructProgress::DestroyedVoxel, 0);
  engine->RunFrames(1, kDt);
  EXPECT_TRUE(menuBuilt);

  auto out = analytics.Named("out_event");
  // Exactly one event, although the room is asked to leave and is then destroyed as well.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].params, (std::vector<AnalyticsParam>{AnalyticsParam("time", 2), AnalyticsParam("progress", 0.375f),
                                                         AnalyticsParam("map", "room1"), AnalyticsParam("preset", 1)}));
  EXPECT_GE(ServiceManager::EventsWritten(), 1);
}

TEST_F(RoomTest, AnalyticsThatCannotWriteIsLoggedAndIgnored) {
  // A local object, so the fixture's analytics must be put back before this test returns.
  MemoryAnalytics notReady;  // never checked, so every event fails
  ServiceManager::SetAnalytics(&notReady);
  auto* gs = MakeRoom();
  // Destroying the room makes it report its leaving, and that report must fail without disturbing
  // the frame.
  Destroy(&gs->gameObject());
  engine->RunFrames(1, kDt);
  EXPECT_EQ(ServiceManager::EventsWritten(), 0);
  ServiceManager::SetAnalytics(&analytics);
}

}  // namespace

TEST_F(RoomTest, EscapeClosesTheOpenScreenThenLeavesForTheMenu) {
  // The key goes through the queue of Input, and UiSystem is needed for an open screen to take it
  // before the room does.
  engine->AddModule<Input>();
  engine->AddModule<ui::UiSystem>();
  engine->scenes().SetBuildList({"menu", "room1"});
  bool menuBuilt = false;
  // Filled in by the builder, so it stays null until room1 has loaded.
  ui::ScreenPanel* settings = nullptr;
  engine->scenes().RegisterBuilder("menu", [&](Scene&) { menuBuilt = true; });
  engine->scenes().RegisterBuilder("room1", [&](Scene&) {
    CreateObject("room")->AddComponent<GameplayScene>();
    settings = CreateObject("Settings")->AddComponent<ui::ScreenPanel>();
  });
  engine->scenes().LoadScene(1);
  engine->RunFrames(3, kDt);
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(settings->IsOpen());
  // Press and release each get a frame of their own, so a second call is seen as a new key press
  // and not as a key held down.
  auto escape = [&] {
    InputEvent down;
    down.type = InputEvent::Type::KeyDown;
    down.key = Key::Escape;
    Input::QueueEvent(down);
    engine->RunFrames(1, kDt);
    InputEvent up = down;
    up.type = InputEvent::Type::KeyUp;
    Input::QueueEvent(up);
    engine->RunFrames(1, kDt);
  };
  escape();  // the open screen takes Back: it closes and the room stays
  EXPECT_FALSE(settings->gameObject().activeSelf());
  EXPECT_FALSE(menuBuilt);
  // With no screen open the same key now reaches the room, which leaves for the menu.
  escape();
  EXPECT_TRUE(menuBuilt);
}
