// The widget templates screens are assembled from: a tab bar of tabs, a list row, a slider row
// with the steps an instance adds, a button that opens a confirm dialog. Built from the real
// templates with the set and add an authored screen would write.
#include <gtest/gtest.h>

#include "engine/UiTestUtil.h"
#include "engine/assets/SceneLoader.h"
#include "engine/ui/ScreenStack.h"
#include "engine/ui/Widgets.h"
#include "game/ui/DumbSlider.h"

using namespace rb;

namespace {

constexpr const char* kScreen = R"({"name": "Shop Screen", "components": [{"type": "RectTransform"},
    {"type": "Canvas", "referenceResolution": [1920, 1080]}], "children": [
  {"template": "templates/ui/tab_bar.json", "add": {"children": [
    {"template": "templates/ui/tab.json", "name": "Weapons", "set": {"Label/Text": {"text": "Weapons"}}},
    {"template": "templates/ui/tab.json", "name": "Rooms", "set": {"Label/Text": {"text": "Rooms"}}},
    {"template": "templates/ui/tab.json", "name": "Ragdolls", "set": {"Label/Text": {"text": "Ragdolls"}}}]}},
  {"template": "templates/ui/list_row.json", "name": "Row", "set": {
    "RectTransform": {"anchoredPosition": [100, -300]}, "Name/Text": {"text": "Shotgun"}}},
  {"template": "templates/ui/slider_row.json", "name": "Music", "set": {
    "RectTransform": {"anchoredPosition": [100, -600]}, "Title/Text": {"text": "Music"},
    "DumbSlider": {"labels": ["Off", "Low", "High"], "progress": ["step0", "step1"]}},
   "add": {"Track": {"children": [{"template": "templates/ui/slider_step.json", "id": "step0"},
                                  {"template": "templates/ui/slider_step.json", "id": "step1"}]}}},
  {"template": "templates/ui/button.json", "name": "Buy", "set": {"Label/Text": {"text": "Buy"}},
   "add": {"components": [{"type": "PanelToggle", "target": "confirm"}]}},
  {"template": "templates/ui/confirm_dialog.json", "id": "confirm"}]})";

class WidgetTemplatesTest : public rbtest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    screen = BuildObjectFromJson(kScreen, "shop-screen.json", nullptr);
    Step();
  }
  GameObject& At(const char* path) {
    Transform* t = screen->transform().Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t ? t->gameObject() : *screen;
  }
  ui::Rect RectOf(const char* path) { return At(path).GetComponent<ui::RectTransform>()->ScreenRect(); }
  std::string TextOf(const char* path) { return At(path).GetComponent<ui::Text>()->text; }
  void Tap(const char* path) {
    glm::vec2 c = RectOf(path).center();
    Press(c);
    Release(c);
    Step(2);
  }
  GameObject* screen = nullptr;
};

TEST_F(WidgetTemplatesTest, TabsRowAndSliderLayOutAndAnswer) {
  ui->UpdateLayout();
  // Three tabs share the bar side by side with their own labels.
  ui::Rect bar = RectOf("Tab Bar");
  const char* tabs[] = {"Tab Bar/Weapons", "Tab Bar/Rooms", "Tab Bar/Ragdolls"};
  for (int i = 0; i < 3; ++i) {
    ui::Rect r = RectOf(tabs[i]);
    EXPECT_GE(r.min.x, bar.min.x);
    EXPECT_LE(r.max.x, bar.max.x);
    EXPECT_NEAR(r.max.x - r.min.x, RectOf(tabs[0]).max.x - RectOf(tabs[0]).min.x, 0.5f);
    if (i > 0) {
      EXPECT_LT(RectOf(tabs[i - 1]).max.x, r.min.x) << tabs[i];
    }
  }
  EXPECT_EQ(TextOf("Tab Bar/Rooms/Label"), "Rooms");
  int tabClicks = 0;
  At("Tab Bar/Rooms").GetComponent<ui::Button>()->onClick.Add([&] { ++tabClicks; });
  Tap("Tab Bar/Rooms");
  EXPECT_EQ(tabClicks, 1);

  // The row keeps its parts; only what the instance set changed.
  EXPECT_EQ(TextOf("Row/Name"), "Shotgun");
  EXPECT_EQ(TextOf("Row/Buy Button/Label"), "BUY");
  EXPECT_FALSE(At("Row/Focus Border").activeSelf());

  // The slider's own step buttons drive the steps the instance added to its track.
  auto* slider = At("Music").GetComponent<DumbSlider>();
  ASSERT_EQ(slider->steps(), 2);
  Tap("Music/Plus");
  Tap("Music/Plus");
  Tap("Music/Plus");  // clamped at the last step
  EXPECT_EQ(slider->value, 2);
  EXPECT_EQ(TextOf("Music/Value"), "High");
  Tap("Music/Minus");
  EXPECT_EQ(TextOf("Music/Value"), "Low");
  EXPECT_TRUE(slider->progress[0]->activeSelf());
  EXPECT_FALSE(slider->progress[1]->activeSelf());
  ui::Rect track = RectOf("Music/Track");
  EXPECT_GE(RectOf("Music/Track/Step").min.x, track.min.x - 0.5f);
}

TEST_F(WidgetTemplatesTest, ButtonOpensTheConfirmDialogWhichBlocksAndCloses) {
  GameObject& confirm = At("Confirm Dialog");
  EXPECT_FALSE(confirm.activeSelf());  // dialogs start closed
  EXPECT_EQ(TextOf("Confirm Dialog/Window/Body"), "Are you sure?");
  EXPECT_EQ(TextOf("Confirm Dialog/Window/Buttons/Yes/Label"), "YES");

  Tap("Buy");
  auto* panel = confirm.GetComponent<ui::ScreenPanel>();
  ASSERT_TRUE(panel->IsOpen());
  int tabClicks = 0;
  At("Tab Bar/Weapons").GetComponent<ui::Button>()->onClick.Add([&] { ++tabClicks; });
  Tap("Tab Bar/Weapons");  // under the dialog's backdrop
  EXPECT_EQ(tabClicks, 0);
  ui->UpdateLayout();
  ui::Rect yes = RectOf("Confirm Dialog/Window/Buttons/Yes"), no = RectOf("Confirm Dialog/Window/Buttons/No");
  EXPECT_LT(yes.max.x, no.min.x);  // the dialog's buttons sit side by side in its window
  EXPECT_TRUE(RectOf("Confirm Dialog/Window").Contains(yes.center()));

  Tap("Confirm Dialog/Window/Close Button");
  EXPECT_FALSE(confirm.activeSelf());
  EXPECT_FALSE(panel->IsOpen());
  Tap("Tab Bar/Weapons");
  EXPECT_EQ(tabClicks, 1);

  Tap("Buy");
  ASSERT_TRUE(panel->IsOpen());
  InputEvent esc;
  esc.type = InputEvent::Type::KeyDown;
  esc.key = Key::Escape;
  Input::QueueEvent(esc);
  Step();
  EXPECT_FALSE(confirm.activeSelf());
}

}  // namespace
