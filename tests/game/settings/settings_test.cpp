// The settings panel's start-up sequence, preset application and clamping, volume steps and the
// store round trip; the global data object's masks, start-up steps and coin report; lights.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestData.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Light.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "game/common/KeyValueStore.h"
#include "game/common/StoredKeys.h"
#include "game/common/SignalHub.h"
#include "game/settings/GameSettings.h"
#include "game/settings/GlobalData.h"
#include "game/settings/LightingSetting.h"
#include "game/ui/DumbSlider.h"

using namespace rb;

namespace {

// glm takes w first, so this is the identity rotation.
const glm::quat kNoRotation(1.f, 0.f, 0.f, 0.f);

// The on-disk store behind the game's key-value interface.
class PrefsStore : public IKeyValueStore {
 public:
  // The object holds no state of its own: each call goes to the global Prefs. It can therefore
  // stay installed while the file is closed and opened again, as the round-trip test does.
  int GetInt(const std::string& k, int d) override { return Prefs::GetInt(k, d); }
  void SetInt(const std::string& k, int v) override { Prefs::SetInt(k, v); }
  float GetFloat(const std::string& k, float d) override { return Prefs::GetFloat(k, d); }
  void SetFloat(const std::string& k, float v) override { Prefs::SetFloat(k, v); }
  std::string GetString(const std::string& k, const std::string& d) override { return Prefs::GetString(k, d); }
  void SetString(const std::string& k, const std::string& v) override { Prefs::SetString(k, v); }
  bool HasKey(const std::string& k) override { return Prefs::HasKey(k); }
  void DeleteKey(const std::string& k) override { Prefs::DeleteKey(k); }
};

std::string Label(int step) { return std::string(1, 'L').append(std::to_string(step)); }

// A slider with n steps has values 0 to n, hence n markers but n + 1 labels: two steps give the
// three quality values. No step buttons are wired, so tests call SetValue and Change directly.
DumbSlider* MakeSlider(const std::string& name, int steps, Transform* parent) {
  GameObject* o = CreateObject(name, parent);
  auto* s = o->AddComponent<DumbSlider>();
  for (int i = 0; i < steps; ++i) s->progress.emplace_back(CreateObject("marker" + std::to_string(i), &o->transform()));
  for (int i = 0; i <= steps; ++i) s->labels.push_back(Label(i));
  s->label = CreateObject("label", &o->transform())->AddComponent<ui::Text>();
  return s;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetKeyValueStore(&store);
    GameSettings::ResetGlobals();
    // Screen's fields are process-wide and the settings code overwrites them, so they are kept for
    // TearDown. The list fills the struct by position, so both must keep the same order.
    saved = {Screen::width, Screen::height, Screen::targetFrameRate, Screen::renderScale, Screen::keepAwake};
    Screen::width = 1080;
    Screen::height = 2340;
    Screen::targetFrameRate = 60;
    Screen::renderScale = 1.f;
    Screen::keepAwake = false;
    // The start value differs from the medium preset's 6, so a test can see that the preset was
    // applied.
    Physics::defaultSolverIterations = 10;
    // The handler captures the fixture, while the signal hub outlives it; TearDown removes it
    // through this handle.
    updateHandle = SignalHub::OnSettingUpdate.Add([this] { ++settingUpdates; });
  }
  void TearDown() override {
    SignalHub::OnSettingUpdate.Remove(updateHandle);
    SetKeyValueStore(nullptr);
    GameSettings::ResetGlobals();
    Screen::width = saved.w;
    Screen::height = saved.h;
    Screen::targetFrameRate = saved.fps;
    Screen::renderScale = saved.scale;
    Screen::keepAwake = saved.awake;
    Physics::defaultSolverIterations = 10;
  }

  GlobalData* MakeGlobalData() {
    GameObject* g = Instantiate("templates/global_data.json", glm::vec3(0.f), kNoRotation);
    return g->GetComponent<GlobalData>();
  }
  // A panel with the three sliders (quality: one step per authored preset, volumes 0..5).
  GameSettings* MakePanel() {
    GameObject* p = CreateObject("Settings Panel");
    auto* gs = p->AddComponent<GameSettings>();
    // The sliders are assigned after AddComponent but before the first frame, which is when the
    // panel reads them.
    gs->graphicQuality = MakeSlider("quality", 2, &p->transform());
    gs->bgmVolumeSlider = MakeSlider("music", 5, &p->transform());
    gs->sfxVolumeSlider = MakeSlider("effects", 5, &p->transform());
    return gs;
  }

  struct {
    int w, h, fps;
    float scale;
    bool awake;
  } saved{};
  Engine engine;
  MemoryKeyValueStore store;
  Event<>::Handle updateHandle = 0;
  int settingUpdates = 0;
};

// Follows one complete first start: stored values are read, clamped if needed, applied and shown
// on the sliders, all within a single frame.
TEST_F(SettingsTest, FirstStartAppliesStoredValuesAndScalesTheRender) {
  Write(StoredKeys::GameSettingPreset, 1, store);
  Write(StoredKeys::BGMVolume, 0.7f, store);
  Write(StoredKeys::SFXVolume, 0.4f, store);
  MakeGlobalData();
  GameSettings* gs = MakePanel();
  engine.RunFrames(1);

  EXPECT_EQ(Screen::targetFrameRate, 30);
  EXPECT_FALSE(gs->gameObject().activeSelf()) << "the panel hides itself";
  EXPECT_EQ(GameSettings::presetIndex, 1);
  // The medium preset: no cube shadows, the rest on, 500 cubes, 6 solver iterations.
  EXPECT_FALSE(GameSettings::VoxelShadowEnable);
  EXPECT_TRUE(GameSettings::ObjectShadowEnable);
  EXPECT_TRUE(GameSettings::ObjectReceiveShadowEnable);
  EXPECT_TRUE(GameSettings::AllShadowEnable);
  EXPECT_EQ(GameSettings::VoxelPoolSize, 500);
  EXPECT_EQ(Physics::defaultSolverIterations, 6);
  // One update for the whole start. Moving the quality slider to the stored step must not apply
  // the preset a second time.
  EXPECT_EQ(settingUpdates, 1);

  EXPECT_EQ(GameSettings::OriginalScreenWidth, 1080);
  EXPECT_EQ(GameSettings::OriginalScreenHeight, 2340);
  // The render size is 0.85 of the display: 1080 x 0.85 = 918 and 2340 x 0.85 = 1989.
  EXPECT_EQ(GameSettings::RenderWidth, 918);
  EXPECT_EQ(GameSettings::RenderHeight, 1989);
  EXPECT_FLOAT_EQ(Screen::renderScale, 0.85f);

  EXPECT_FLOAT_EQ(GameSettings::bgmVolume(), 0.7f);
  EXPECT_FLOAT_EQ(GameSettings::sfxVolume(), 0.4f);
  EXPECT_EQ(gs->graphicQuality->value, 1);
  EXPECT_EQ(gs->bgmVolumeSlider->value, 4) << "0.7 x 5 = 3.5 shows as step 4";
  EXPECT_EQ(gs->sfxVolumeSlider->value, 2);
  // Showing the values must not write them back.
  EXPECT_FLOAT_EQ(Read(StoredKeys::BGMVolume, store), 0.7f);
  EXPECT_FLOAT_EQ(Read(StoredKeys::SFXVolume, store), 0.4f);

  EXPECT_EQ(GameSettings::Instance(), gs);
  EXPECT_TRUE(Screen::keepAwake);
}

TEST_F(SettingsTest, AnEmptyStoreStartsOnTheRichestPresetAtFullVolume) {
  MakeGlobalData();
  GameSettings* gs = MakePanel();
  engine.RunFrames(1);
  EXPECT_EQ(GameSettings::presetIndex, 2);
  EXPECT_TRUE(GameSettings::VoxelShadowEnable && GameSettings::ObjectShadowEnable &&
              GameSettings::ObjectReceiveShadowEnable && GameSettings::AllShadowEnable);
  EXPECT_EQ(GameSettings::VoxelPoolSize, 1000);
  EXPECT_EQ(Physics::defaultSolverIterations, 10);
  // The default preset is also written back, so the store holds a value after the first start.
  EXPECT_EQ(Read(StoredKeys::GameSettingPreset, store), 2);
  EXPECT_EQ(gs->graphicQuality->value, 2);
  EXPECT_EQ(gs->bgmVolumeSlider->value, 5);
  EXPECT_EQ(gs->sfxVolumeSlider->value, 5);
}

TEST_F(SettingsTest, ALaterPanelOnlyShowsTheValues) {
  Write(StoredKeys::GameSettingPreset, 1, store);
  MakeGlobalData();
  MakePanel();
  engine.RunFrames(1);
  ASSERT_EQ(settingUpdates, 1);

  // Back in a scene with a panel: another display size and a different stored preset must
  // change nothing.
  Write(StoredKeys::GameSettingPreset, 0, store);
  Screen::width = 800;
  Screen::height = 600;
  // Put back to 1 so that a second scaling would be visible; the check below expects it to stay 1.
  Screen::renderScale = 1.f;
  GameSettings* second = MakePanel();
  engine.RunFrames(1);
  EXPECT_EQ(settingUpdates, 1);
  EXPECT_EQ(GameSettings::presetIndex, 1);
  EXPECT_EQ(GameSettings::RenderWidth, 918);
  EXPECT_FLOAT_EQ(Screen::renderScale, 1.f);
  // The new panel shows preset 1, which is in force, not the 0 now in the store.
  EXPECT_EQ(second->graphicQuality->value, 1);
  EXPECT_EQ(GameSettings::Instance(), second);
}

TEST_F(SettingsTest, StoredPresetOutsideTheArrayIsClampedLoggedAndRepaired) {
  MakeGlobalData();
  struct Case {
    int stored, applied;
    bool warns;
  };
  // 3 is the first index past the three presets, 7 is far past them and -3 lies below. The valid 0
  // checks that no warning is given without a reason.
  for (Case c : {Case{7, 2, true}, Case{3, 2, true}, Case{-3, 0, true}, Case{0, 0, false}}) {
    SCOPED_TRACE(c.stored);
    // Without the reset, the panels after the first would count as later panels and would not read
    // the store at all. The global data object from before the loop is kept.
    GameSettings::ResetGlobals();
    Write(StoredKeys::GameSettingPreset, c.stored, store);
    int warnings = Log::Count(LogLevel::Warning);
    MakePanel();
    engine.RunFrames(1);
    EXPECT_EQ(GameSettings::presetIndex, c.applied);
    // The clamped index replaces the bad one in the store, so the next start finds a valid value.
    EXPECT_EQ(Read(StoredKeys::GameSettingPreset, store), c.applied);
    EXPECT_EQ(GameSettings::VoxelPoolSize, c.applied == 0 ? 250 : 1000);
    EXPECT_EQ(Log::Count(LogLevel::Warning) - warnings, c.warns ? 1 : 0);
  }
}

TEST_F(SettingsTest, StoredVolumesOutsideTheRangeAreClampedAndLogged) {
  MakeGlobalData();
  struct Case {
    float stored, applied;
  };
  // NaN compares false with every number, so ordinary range checks let it through. It is expected
  // to become full volume, the same as an empty store gives.
  for (Case c : {Case{7.f, 1.f}, Case{-0.5f, 0.f}, Case{std::nanf(""), 1.f}}) {
    SCOPED_TRACE(c.stored);
    GameSettings::ResetGlobals();
    Write(StoredKeys::BGMVolume, c.stored, store);
    Write(StoredKeys::SFXVolume, c.stored, store);
    int warnings = Log::Count(LogLevel::Warning);
    GameSettings* gs = MakePanel();
    engine.RunFrames(1);
    EXPECT_EQ(GameSettings::bgmVolume(), c.applied);
    EXPECT_EQ(GameSettings::sfxVolume(), c.applied);
    EXPECT_EQ(gs->bgmVolumeSlider->value, GameSettings::VolumeToStep(c.applied));
    // One warning for music and one for effects.
    EXPECT_EQ(Log::Count(LogLevel::Warning) - warnings, 2);
  }
}

TEST_F(SettingsTest, ABrokenPresetFileNamesTheFileAndField) {
  std::string dir = rbtest::ScratchDir("settings-presets");
  std::filesystem::create_directories(dir + "/settings");
  // This file has the right type but a value below the minimum; the next one has a string where a
  // boolean belongs.
  std::ofstream(dir + "/settings/broken.json") << R"({"type": "GameSettingPreset", "VoxelPoolSize": 0})";
  std::ofstream(dir + "/settings/typo.json") << R"({"type": "GameSettingPreset", "AllShadowEnable": "yes"})";
  auto roots = AssetDatabase::Roots();
  AssetDatabase::SetRoots({dir});
  // Turns the outcome into text, so that a load which wrongly succeeds fails the comparison as "no
  // error".
  auto errorOf = [](const char* path) {
    try {
      AssetDatabase::Load<GameSettingPreset>(path);
    } catch (const AssetError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(errorOf("settings/broken.json"), "settings/broken.json: /VoxelPoolSize: 0 is out of range: must be at least 1");
  std::string typo = errorOf("settings/typo.json");
  EXPECT_NE(typo.find("settings/typo.json: /AllShadowEnable"), std::string::npos) << typo;
  // The roots and the cache are shared by the whole process. The checks above use EXPECT, so a
  // failed one still reaches this clean-up.
  AssetDatabase::SetRoots(roots);
  AssetDatabase::Clear();
}

TEST_F(SettingsTest, QualitySliderRoundsHalfToEven) {
  MakeGlobalData();
  engine.RunFrames(1);
  struct Case {
    float slider;
    int preset;
  };
  // 0.5 is the telling case: rounding halves up would give 1, while half to even gives 0. Likewise
  // 1.5 goes to 2, and 2.5 goes to 2, the last preset.
  for (Case c : {Case{0.5f, 0}, Case{0.51f, 1}, Case{1.5f, 2}, Case{1.49f, 1}, Case{2.5f, 2}}) {
    SCOPED_TRACE(c.slider);
    GameSettings::ApplyPreset(c.slider);
    EXPECT_EQ(GameSettings::presetIndex, c.preset);
    EXPECT_EQ(Read(StoredKeys::GameSettingPreset, store), c.preset);
  }
}

TEST_F(SettingsTest, NoPresetsToApplyIsLoggedAndChangesNothing) {
  int errors = Log::Count(LogLevel::Error);
  GameSettings::ApplyPreset(1);  // no GlobalData at all
  EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);

  // The object exists this time, but its preset list is empty, which is a different path from
  // having no object at all.
  GameObject* g = BuildObjectFromJson(R"({"name": "gd", "components": [{"type": "GlobalData"}]})", "gd.json", nullptr);
  ASSERT_NE(g->GetComponent<GlobalData>(), nullptr);
  EXPECT_GT(Log::Count(LogLevel::Error), errors + 1) << "an empty preset array is a configuration error";
  MakePanel();
  engine.RunFrames(1);  // the panel's first start must survive it
  EXPECT_EQ(settingUpdates, 0);
  // 1000 is the value that ResetGlobals left. Nothing was applied, so no update is raised and no
  // preset is written to the store.
  EXPECT_EQ(GameSettings::VoxelPoolSize, 1000);
  EXPECT_FALSE(store.HasKey(std::string(StoredKeys::GameSettingPreset.name)));
}

TEST_F(SettingsTest, VolumeStepsAreFifthsAndShowRoundedHalfToEven) {
  int bgm = 0, sfx = 0;
  auto hb = SignalHub::OnBGMVolumeChange.Add([&] { ++bgm; });
  auto hs = SignalHub::OnSFXVolumeChange.Add([&] { ++sfx; });
  // Step 3 of 5 is stored as 3 / 5 = 0.6. Each Apply call raises only its own volume signal, hence
  // one count each at the end.
  GameSettings::ApplyBGM(3);
  EXPECT_FLOAT_EQ(GameSettings::bgmVolume(), 0.6f);
  EXPECT_FLOAT_EQ(Read(StoredKeys::BGMVolume, store), 0.6f);
  GameSettings::ApplySFX(0);
  EXPECT_FLOAT_EQ(GameSettings::sfxVolume(), 0.f);
  EXPECT_FLOAT_EQ(Read(StoredKeys::SFXVolume, store), 0.f);
  EXPECT_EQ(bgm, 1);
  EXPECT_EQ(sfx, 1);
  // Both handlers refer to local counters, so they are removed before the test returns.
  SignalHub::OnBGMVolumeChange.Remove(hb);
  SignalHub::OnSFXVolumeChange.Remove(hs);

  struct Case {
    float volume;
    int step;
  };
  // The halves show the rule: 0.7 x 5 = 3.5 goes to 4, 0.5 x 5 = 2.5 to 2, 0.3 x 5 = 1.5 to 2, 0.1
  // x 5 = 0.5 to 0 and 0.9 x 5 = 4.5 to 4.
  for (Case c : {Case{0.7f, 4}, Case{0.5f, 2}, Case{0.3f, 2}, Case{0.1f, 0}, Case{0.9f, 4}, Case{0.6f, 3},
                 Case{1.f, 5}, Case{0.f, 0}}) {
    SCOPED_TRACE(c.volume);
    EXPECT_EQ(GameSettings::VolumeToStep(c.volume), c.step);
  }
}

TEST_F(SettingsTest, SliderStepsApplyAndValuesRoundTripThroughTheStore) {
  // The real on-disk store, reopened as a new run of the program would.
  std::string path = rbtest::ScratchDir("settings-prefs") + "/prefs.sqlite";
  PrefsStore prefs;
  ASSERT_TRUE(Prefs::Open(path));
  // Replaces the in-memory store that SetUp installed, before any panel reads from it.
  SetKeyValueStore(&prefs);
  MakeGlobalData();
  GameSettings* gs = MakePanel();
  engine.RunFrames(1);
  // The new file is empty, so the panel starts on preset 2 with both volumes at step 5. The three
  // calls lead to preset 1, music step 3 and effects step 5 - 4 = 1.
  gs->graphicQuality->Change(-1);
  gs->bgmVolumeSlider->SetValue(3);
  gs->sfxVolumeSlider->Change(-4);
  EXPECT_EQ(GameSettings::presetIndex, 1);
  // One update from the first start and one from the quality step; the volume changes do not raise
  // this signal.
  EXPECT_EQ(settingUpdates, 2);
  EXPECT_FLOAT_EQ(GameSettings::bgmVolume(), 0.6f);
  EXPECT_FLOAT_EQ(GameSettings::sfxVolume(), 0.2f);
  Prefs::Close();

  ASSERT_TRUE(Prefs::Open(path));
  // With the in-memory globals cleared, the values checked below can only come from the reopened
  // file.
  GameSettings::ResetGlobals();
  GameSettings* next = MakePanel();
  engine.RunFrames(1);
  EXPECT_EQ(GameSettings::presetIndex, 1);
  EXPECT_EQ(GameSettings::bgmVolume(), 0.6f) << "a float survives the store bit for bit";
  EXPECT_EQ(GameSettings::sfxVolume(), 0.2f);
  EXPECT_EQ(next->graphicQuality->value, 1);
  EXPECT_EQ(next->bgmVolumeSlider->value, 3);
  EXPECT_EQ(next->sfxVolumeSlider->value, 1);
  // The adapter is a local of this test, so it is detached before it goes out of scope.
  SetKeyValueStore(nullptr);
  Prefs::Close();
}

// --- global data ------------------------------------------------------------------------------

TEST_F(SettingsTest, LayerMasksComeFromThePhysicsLayerNames) {
  GlobalData* gd = MakeGlobalData();
  ASSERT_NE(gd, nullptr);
  EXPECT_EQ(GlobalData::Instance(), gd);
  // Static models sit on RigidWithNonDestruct and concave models' meshes on JustDestruct; the
  // loose cubes are loose rigid bodies too, but never in the way of a shot at a model.
  EXPECT_EQ(gd->destructLayer, LayerMask::GetMask({"Destruct", "JustDestruct", "RigidWithNonDestruct"}));
  EXPECT_EQ(gd->rigidWithNonDestructLayer, LayerMask::GetMask({"RigidWithNonDestruct", "LooseVoxel"}));
  EXPECT_EQ(gd->destructLayer & LayerMask::GetMask({"LooseVoxel"}), 0);
  // NameToLayer gives a layer's index, and shifting 1 by it gives the mask with only that layer's
  // bit set.
  EXPECT_EQ(gd->convexBoxLayer, 1 << LayerMask::NameToLayer("ConvexBox"));
  EXPECT_EQ(gd->justDestruct, 1 << LayerMask::NameToLayer("JustDestruct"));
  EXPECT_EQ(gd->groundLayer, 1 << LayerMask::NameToLayer("Ground"));
  // Guards the comparisons above: if none of the names were known, both sides could be 0 and still
  // be equal.
  EXPECT_NE(gd->destructLayer, 0);
  EXPECT_EQ(gd->PresetCount(), 3);
}

TEST_F(SettingsTest, UnknownLayerNameIsLoggedAndLeftOutOfTheMask) {
  int errors = Log::Count(LogLevel::Error);
  // One preset is listed because an empty list logs an error of its own, which would upset the
  // count of exactly one below.
  GameObject* g = BuildObjectFromJson(
      R"({"name": "gd", "components": [{"type": "GlobalData", "groundLayerNames": ["Ground", "Lava"],
          "gameSettingPresets": ["settings/preset_low.json"]}]})",
      "gd.json", nullptr);
  GlobalData* gd = g->GetComponent<GlobalData>();
  EXPECT_EQ(gd->groundLayer, 1 << LayerMask::NameToLayer("Ground"));
  EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
  // The message has to quote the unknown name, so that the faulty entry can be found in the data.
  EXPECT_NE(Log::Last().find("\"Lava\""), std::string::npos) << Log::Last();
}

// Adds a recorder for the start-up interface on top of the settings fixture, so tests can check
// both the order of the steps and what is reported.
class GlobalDataStartTest : public SettingsTest {
 protected:
  // Records the start-up steps in the order they run; reports succeed unless told otherwise.
  struct Steps : GameStartup {
    std::vector<std::string> calls;
    bool analyticsReady = true;
    void LoadWallet() override { calls.push_back("wallet"); }
    void InitShopState(GlobalData&) override { calls.push_back("shop"); }
    void InitServices(GlobalData&) override { calls.push_back("services"); }
    bool LogEvent(const std::string& e, const std::string& p, int v) override {
      calls.push_back(e + ":" + p + "=" + std::to_string(v));
      return analyticsReady;
    }
  };
  // The installed recorder is a local of the test body, so the global pointer to it is cleared
  // before the rest of the tear-down runs.
  void TearDown() override {
    GlobalData::SetStartup(nullptr);
    SettingsTest::TearDown();
  }
};

TEST_F(GlobalDataStartTest, StartRunsTheStartUpStepsInOrderThenReportsAndResetsCoins) {
  Write(StoredKeys::CoinsFromPlaying, 12, store);
  Write(StoredKeys::CoinsFromQuest, 3, store);
  Steps steps;
  std::vector<std::string>& calls = steps.calls;
  // Installed before the first frame, since that is when the global data object runs the steps.
  GlobalData::SetStartup(&steps);
  MakeGlobalData();
  engine.RunFrames(1);
  // Events are recorded as event:parameter=value. Both coin reports come after the services step,
  // which has to be done before anything can be logged.
  EXPECT_EQ(calls, (std::vector<std::string>{"wallet", "shop", "services", "coinsFromPlaying:coins=12",
                                             "coinsFromQuest:coins=3"}));
  EXPECT_EQ(Read(StoredKeys::CoinsFromPlaying, store), 0);
  EXPECT_EQ(Read(StoredKeys::CoinsFromQuest, store), 0);

  // A second global data object (a later scene's copy) removes itself and runs nothing.
  calls.clear();
  GlobalData* copy = MakeGlobalData();
  engine.RunFrames(1);
  EXPECT_TRUE(calls.empty());
  // The pointer is only compared, not followed, because the copy has removed itself by now.
  EXPECT_NE(GlobalData::Instance(), copy);
}

TEST_F(GlobalDataStartTest, AnalyticsNotReadyStillResetsTheCounters) {
  GlobalData* gd = MakeGlobalData();
  // Lets the normal start pass with no recorder installed, so the loop can call the report
  // directly and measure only its effect.
  engine.RunFrames(1);
  Steps notReady;
  notReady.analyticsReady = false;
  // Covers both ways of not being ready: first no start-up object at all, then one whose LogEvent
  // returns false. The order matters, as the recorder stays installed until TearDown.
  for (bool installed : {false, true}) {
    SCOPED_TRACE(installed);
    Write(StoredKeys::CoinsFromPlaying, 5, store);
    Write(StoredKeys::CoinsFromQuest, 7, store);
    if (installed) GlobalData::SetStartup(&notReady);
    int infos = Log::Count(LogLevel::Info);
    gd->LogPlayerCoinsLastSession();
    // One line in the log covers both counters.
    EXPECT_EQ(Log::Count(LogLevel::Info), infos + 1);
    EXPECT_NE(Log::Last().find("not ready"), std::string::npos) << Log::Last();
    EXPECT_EQ(Read(StoredKeys::CoinsFromPlaying, store), 0);
    EXPECT_EQ(Read(StoredKeys::CoinsFromQuest, store), 0);
  }
}

// --- lights -----------------------------------------------------------------------------------

TEST_F(SettingsTest, LightShadowsFollowTheAllShadowsSwitch) {
  MakeGlobalData();
  GameSettings::ApplyPreset(0);  // chosen before the room's light exists
  GameObject* sun = CreateObject("sun");
  auto* light = sun->AddComponent<Light>();
  // The light begins with shadows on, so the change after the first frame must come from the
  // LightingSetting, which adopts the preset chosen earlier.
  ASSERT_TRUE(light->shadows);
  auto* ls = sun->AddComponent<LightingSetting>();
  engine.RunFrames(1);
  EXPECT_FALSE(light->shadows);
  // No frame runs between the preset and the check: the light is updated within ApplyPreset
  // itself.
  GameSettings::ApplyPreset(2);
  EXPECT_TRUE(light->shadows);
  GameSettings::ApplyPreset(0);
  EXPECT_FALSE(light->shadows);

  Destroy(ls);
  engine.RunFrames(1);
  // Preset 2 would turn the shadows on for a listener, so a light that stays dark shows that the
  // destroyed component has unsubscribed.
  GameSettings::ApplyPreset(2);  // no longer listening, and nothing dangles
  EXPECT_FALSE(light->shadows);
}

// --- stepped slider ---------------------------------------------------------------------------

TEST(DumbSliderTest, SetValueClampsShowsMarkersAndLabelAndAlwaysRaises) {
  Engine e;
  DumbSlider* s = MakeSlider("s", 5, nullptr);
  std::vector<int> raised;
  s->onValueChange.Add([&](int v) { raised.push_back(v); });
  struct Case {
    int in, out;
  };
  // -2 and 9 test the clamp at both ends. The 5 after the clamped 9 leaves the value as it is, yet
  // it is still raised, which is why the list below holds 5 twice.
  for (Case c : {Case{3, 3}, Case{-2, 0}, Case{9, 5}, Case{5, 5}, Case{0, 0}}) {
    SCOPED_TRACE(c.in);
    s->SetValue(c.in);
    EXPECT_EQ(s->value, c.out);
    // Marker i is lit while i is below the value: at 3, markers 0, 1 and 2 are on, and at 0 none
    // is.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s->progress[i]->activeSelf(), i < c.out) << "marker " << i;
    EXPECT_EQ(s->label->text, Label(c.out));
  }
  EXPECT_EQ(raised, (std::vector<int>{3, 0, 5, 5, 0}));

  s->SetValue(5);
  raised.clear();
  s->Change(+1);
  EXPECT_EQ(s->value, 5) << "the last step stays the last";
  // A step past the end is clamped but still raises the signal, so listeners must accept a
  // repeated value.
  EXPECT_EQ(raised, std::vector<int>{5});
}

TEST(DumbSliderTest, StepButtonsMoveItAndMissingLabelsDoNotBreakIt) {
  Engine e;
  GameObject* o = CreateObject("s");
  o->SetActive(false);  // fields first, as a scene load sets them before waking
  auto* s = o->AddComponent<DumbSlider>();
  auto* minus = CreateObject("minus", &o->transform())->AddComponent<ui::Button>();
  auto* plus = CreateObject("plus", &o->transform())->AddComponent<ui::Button>();
  s->decreaseButton = minus;
  s->increaseButton = plus;
  for (int i = 0; i < 3; ++i) s->progress.emplace_back(CreateObject("m", &o->transform()));
  // One label for the four values 0 to 3. A step without a label shows its number instead, so step
  // 2 reads "2".
  s->labels = {"Low"};
  s->label = CreateObject("label", &o->transform())->AddComponent<ui::Text>();
  // Waking the object with its fields set lets the slider connect to the two buttons; the clicks
  // below reach it only through them.
  o->SetActive(true);
  plus->onClick.Raise();
  plus->onClick.Raise();
  EXPECT_EQ(s->value, 2);
  EXPECT_EQ(s->label->text, "2");
  minus->onClick.Raise();
  EXPECT_EQ(s->value, 1);
}

}  // namespace
