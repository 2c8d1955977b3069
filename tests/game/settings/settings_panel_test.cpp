// The authored settings panel: hidden at start, opened by tapping the gear, its step buttons
// change the applied values, and it closes again.
#include <gtest/gtest.h>

#include "engine/UiTestUtil.h"
#include "engine/assets/SceneLoader.h"
#include "engine/ui/ScreenStack.h"
#include "engine/ui/Widgets.h"
#include "game/common/KeyValueStore.h"
#include "game/common/StoredKeys.h"
#include "engine/render/Light.h"
#include "game/settings/GameSettings.h"
#include "game/settings/GlobalData.h"
#include "game/settings/SoundManager.h"
#include "game/ui/DumbSlider.h"

using namespace rb;

namespace {

class SettingsPanelTest : public rbtest::UiFixture {
 protected:
  // The store is installed, cleared of old globals and filled before the panel exists, because the
  // panel reads it on its first frame. Preset 1 shows as "Medium", and 0.6 of five steps puts the
  // effects slider on 3.
  void SetUp() override {
    UiFixture::SetUp();
    SetKeyValueStore(&store);
    GameSettings::ResetGlobals();
    Write(StoredKeys::GameSettingPreset, 1, store);
    Write(StoredKeys::SFXVolume, 0.6f, store);
    const glm::quat none(1.f, 0.f, 0.f, 0.f);
    // The presets live in the global data object, so it has to be there when the panel applies the
    // stored one in Step.
    Instantiate("templates/global_data.json", glm::vec3(0.f), none);
    Instantiate("templates/settings_panel.json", glm::vec3(0.f), none);
    Step();
  }
  // The global store pointer refers to a member of this fixture and is cleared before that member
  // is destroyed.
  void TearDown() override {
    SetKeyValueStore(nullptr);
    GameSettings::ResetGlobals();
    UiFixture::TearDown();
  }
  // Presses and releases at the centre of the object's screen rectangle, so the tap goes through
  // normal hit testing. A failed ASSERT leaves only this helper, not the calling test.
  void Tap(const char* objectName) {
    GameObject* g = engine().Find(objectName);
    ASSERT_NE(g, nullptr) << objectName;
    glm::vec2 c = g->GetComponent<ui::RectTransform>()->ScreenRect().center();
    Press(c);
    Release(c);
    Step(2);
  }
  // The step button of a slider row ("Quality Slider", "Music Slider", "Effects Slider").
  void TapStep(const char* slider, const char* button) {
    GameObject* row = engine().Find(slider);
    ASSERT_NE(row, nullptr) << slider;
    // Searches only the row's direct children, because the rows use the same button names and a
    // search of the whole scene could return another row's button.
    for (Transform* c : row->transform().children())
      if (c->gameObject().name == button) {
        glm::vec2 p = c->gameObject().GetComponent<ui::RectTransform>()->ScreenRect().center();
        Press(p);
        Release(p);
        Step(2);
        return;
      }
    FAIL() << "no " << button << " under " << slider;
  }

  MemoryKeyValueStore store;
};

TEST_F(SettingsPanelTest, GearOpensThePanelAndItsButtonsApplySettings) {
  GameSettings* gs = GameSettings::Instance();
  ASSERT_NE(gs, nullptr);
  GameObject& panel = gs->gameObject();
  EXPECT_FALSE(panel.activeSelf()) << "the panel starts hidden";
  EXPECT_EQ(gs->graphicQuality->value, 1);
  EXPECT_EQ(gs->sfxVolumeSlider->value, 3);

  Tap("Gear Button");
  ASSERT_TRUE(panel.activeSelf());
  // The quality row's value label and markers show the applied preset.
  GameObject* value = engine().Find("Value");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetComponent<ui::Text>()->text, "Medium");

  TapStep("Quality Slider", "Plus");
  EXPECT_EQ(GameSettings::presetIndex, 2);
  EXPECT_EQ(Read(StoredKeys::GameSettingPreset, store), 2);
  EXPECT_EQ(value->GetComponent<ui::Text>()->text, "High");
  TapStep("Quality Slider", "Plus");  // already at the top
  EXPECT_EQ(GameSettings::presetIndex, 2);

  TapStep("Music Slider", "Minus");
  // No music volume was stored, so it starts at full, step 5; one step down is 4 / 5 = 0.8.
  // Effects go from step 3 to 2, which is 0.4.
  EXPECT_FLOAT_EQ(GameSettings::bgmVolume(), 0.8f);
  TapStep("Effects Slider", "Minus");
  EXPECT_FLOAT_EQ(GameSettings::sfxVolume(), 0.4f);
  EXPECT_FLOAT_EQ(Read(StoredKeys::SFXVolume, store), 0.4f);

  Tap("Close Button");
  EXPECT_FALSE(panel.activeSelf());

  // The open panel is a screen over the menu: Back closes it, and the gear opens it again.
  Tap("Gear Button");
  ASSERT_TRUE(panel.activeSelf());
  EXPECT_EQ(ui->screens().Top(), panel.GetComponent<ui::ScreenPanel>());
  InputEvent esc;
  esc.type = InputEvent::Type::KeyDown;
  esc.key = Key::Escape;
  Input::QueueEvent(esc);
  Step();
  EXPECT_FALSE(panel.activeSelf());
  // The panel must leave the screen stack as well as hide, or the next Back would be spent on a
  // screen nobody sees.
  EXPECT_EQ(ui->screens().Count(), 0);
}

TEST(MenuStartUpTest, TheMenuSceneRunsTheStartUpSequence) {
  MemoryKeyValueStore store;
  SetKeyValueStore(&store);
  GameSettings::ResetGlobals();
  // The lowest preset is chosen because it switches shadows off, a change that can be seen on the
  // scene's light.
  Write(StoredKeys::GameSettingPreset, 0, store);
  {
    // The inner block destroys the engine, and the scene with it, before the store is detached
    // below.
    Engine engine;
    LoadSceneFile("scenes/menu.json", engine.activeScene());
    engine.RunFrames(1);
    ASSERT_NE(GlobalData::Instance(), nullptr);
    ASSERT_NE(SoundManager::instance(), nullptr);
    ASSERT_NE(GameSettings::Instance(), nullptr);
    EXPECT_EQ(GameSettings::presetIndex, 0);
    Light* sun = engine.Find("Sun")->GetComponent<Light>();
    EXPECT_FALSE(sun->shadows) << "the lowest preset turns the sun's shadows off";
  }
  SetKeyValueStore(nullptr);
  GameSettings::ResetGlobals();
}

}  // namespace
