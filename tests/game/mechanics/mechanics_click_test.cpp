// Button clicks: the shared click player sounds once for every press of a button (its own click
// for a button that has one, the shared one otherwise), never for a press dragged off the
// button, and every button the game authors carries a click.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/UiTestUtil.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/Audio.h"
#include "engine/ui/Widgets.h"
#include "game/mechanics/ClickSounds.h"

using namespace rb;

namespace {

constexpr const char* kScreen = R"({"name": "Screen", "components": [{"type": "RectTransform"},
    {"type": "Canvas", "referenceResolution": [1920, 1080]}], "children": [
  {"template": "templates/ui/button.json", "name": "Play", "set": {"RectTransform": {"anchoredPosition": [-400, 0]}}},
  {"template": "templates/ui/button.json", "name": "Back", "set": {"RectTransform": {"anchoredPosition": [400, 0]},
   "ClickyButton": {"specialClick": "sounds/button_back.wav"}}}]})";

constexpr const char* kFx = R"({"name": "FX", "components": [{"type": "AudioSource", "playOnAwake": false},
    {"type": "FXCentral", "click": "sounds/button_click.wav"}]})";

class Clicks : public rbtest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    audio = engine().AddModule<Audio>(Audio::Mode::Silent);
    BuildObjectFromJson(kFx, "fx.json", nullptr);
    screen = BuildObjectFromJson(kScreen, "screen.json", nullptr);
    Step();
    fx = FXCentral::Instance();
    ASSERT_NE(fx, nullptr);
  }
  glm::vec2 Centre(const char* name) {
    return screen->transform().Find(name)->gameObject().GetComponent<ui::RectTransform>()->ScreenRect().center();
  }
  void Tap(const char* name) {
    Press(Centre(name));
    Release(Centre(name));
    Step(2);  // the press, then the release
  }
  Audio* audio = nullptr;
  GameObject* screen = nullptr;
  FXCentral* fx = nullptr;
};

TEST_F(Clicks, EveryPressClicksOnceWithTheButtonsOwnClickOrTheSharedOne) {
  Tap("Play");
  EXPECT_EQ(fx->playCount, 1);
  EXPECT_EQ(fx->lastPlayed, "sounds/button_click.wav");
  EXPECT_EQ(audio->voicesInUse(), 1) << "the click is played on the player's source";
  Tap("Play");
  Tap("Back");
  EXPECT_EQ(fx->playCount, 3);
  EXPECT_EQ(fx->lastPlayed, "sounds/button_back.wav");

  // A press dragged off the button is no click; a press held over several frames is one.
  Press(Centre("Play"));
  Step();
  Move(Centre("Back"));
  Step();
  Release(Centre("Back"));
  Step();
  EXPECT_EQ(fx->playCount, 3);
  Press(Centre("Play"));
  Step(5);
  Release(Centre("Play"));
  Step(5);
  EXPECT_EQ(fx->playCount, 4);

  // A button that cannot be pressed says nothing.
  screen->transform().Find("Play")->gameObject().GetComponent<ui::Button>()->interactable = false;
  Tap("Play");
  EXPECT_EQ(fx->playCount, 4);
}

TEST_F(Clicks, ASecondPlayerBroughtByAnotherSceneStandsDown) {
  Ref<GameObject> second(BuildObjectFromJson(kFx, "fx.json", nullptr));
  Step();
  EXPECT_FALSE(second) << "the later copy removes itself";
  EXPECT_EQ(FXCentral::Instance(), fx);
  Tap("Play");
  EXPECT_EQ(fx->playCount, 1);
}

// Every button in the game's scenes and templates clicks: a Button component without a
// ClickyButton beside it is listed.
TEST(ClickyButtons, EveryAuthoredButtonCarriesAClick) {
  namespace fs = std::filesystem;
  const fs::path assets = fs::path(RUBBLE_SOURCE_DIR) / "assets";
  std::vector<std::string> silent;
  int buttons = 0;
  std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& j,
                                                                            const std::string& where) {
    if (j.is_object()) {
      if (auto c = j.find("components"); c != j.end() && c->is_array()) {
        bool button = false, clicky = false;
        for (auto& comp : *c) {
          if (!comp.is_object()) continue;
          button |= comp.value("type", "") == "Button";
          clicky |= comp.value("type", "") == "ClickyButton";
        }
        buttons += button;
        if (button && !clicky) silent.push_back(where + " " + j.value("name", std::string("?")));
      }
      for (auto& [k, v] : j.items()) walk(v, where + "/" + k);
    } else if (j.is_array()) {
      for (std::size_t i = 0; i < j.size(); ++i) walk(j[i], where + "/" + std::to_string(i));
    }
  };
  for (const char* dir : {"scenes", "templates"})
    for (auto& e : fs::recursive_directory_iterator(assets / dir)) {
      if (e.path().extension() != ".json") continue;
      std::ifstream in(e.path());
      walk(nlohmann::json::parse(in), fs::relative(e.path(), assets).string() + ":");
    }
  EXPECT_GT(buttons, 10);
  EXPECT_TRUE(silent.empty()) << [&] {
    std::string s = "buttons without a ClickyButton:\n";
    for (auto& w : silent) s += "  " + w + "\n";
    return s;
  }();
}

}  // namespace
