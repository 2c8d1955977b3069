// The shop's three popups built from their templates: each opens on the screen stack over what
// asked, answers its buttons, and closes on Back; the confirmation answers exactly once however
// it is closed.
#include <gtest/gtest.h>

#include "engine/UiTestUtil.h"
#include "engine/assets/SceneLoader.h"
#include "engine/ui/ScreenStack.h"
#include "engine/ui/Widgets.h"
#include "game/ui/ConfirmPopup.h"
#include "game/ui/DialogPopup.h"
#include "game/ui/NotEnoughResourcePanel.h"

using namespace rb;

namespace {

// Shows the shop's three popups on one canvas and works them with simulated presses and keys.
// SetUp builds the canvas from this JSON and finds each popup by its path; the tests then call a
// Show method, step frames so that the panel opens, close it through Tap or Back, and read the
// result from the object tree. The paths depend on the object names inside the templates, so
// renaming an object there breaks the lookups.
constexpr const char* kCanvas = R"({"name": "Menu", "components": [{"type": "RectTransform"},
    {"type": "Canvas", "referenceResolution": [1920, 1080]}], "children": [
  {"template": "templates/ui/confirm_popup.json"},
  {"template": "templates/ui/dialog_popup.json"},
  {"template": "templates/ui/not_enough_panel.json"}]})";

class ShopPopupsTest : public rbtest::UiFixture {
 public:
  void SetUp() override {
    UiFixture::SetUp();
    canvas = BuildObjectFromJson(kCanvas, "menu-popups.json", nullptr);
    // One frame lets the new objects start before their components are used.
    Step();
    confirm = At("Confirm Popup").GetComponent<ConfirmPopup>();
    dialog = At("Dialog Popup").GetComponent<DialogPopup>();
    panel = At("Not Enough Resource Panel").GetComponent<NotEnoughResourcePanel>();
    ASSERT_TRUE(confirm && dialog && panel);
  }
  // A reference has to be returned, so a missing path records a failure that names it and falls
  // back to the canvas.
  GameObject& At(const std::string& path) {
    Transform* t = canvas->transform().Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t ? t->gameObject() : *canvas;
  }
  std::string TextOf(const std::string& path) { return At(path).GetComponent<ui::Text>()->text; }
  // The point pressed comes from the button's rectangle, so the layout is brought up to date
  // first; a stale one could put the press beside the button.
  void Tap(const std::string& path) {
    ui->UpdateLayout();
    glm::vec2 c = At(path).GetComponent<ui::RectTransform>()->ScreenRect().center();
    Press(c);
    Release(c);
    Step(2);
  }
  // Key down and key up go into separate frames, and the key ends released, so a later Back counts
  // as a new press.
  void Back() {
    InputEvent esc;
    esc.type = InputEvent::Type::KeyDown;
    esc.key = Key::Escape;
    Input::QueueEvent(esc);
    Step();
    esc.type = InputEvent::Type::KeyUp;
    Input::QueueEvent(esc);
    Step();
  }
  bool Open(const char* name) { return At(name).GetComponent<ui::ScreenPanel>()->IsOpen(); }
  GameObject* canvas = nullptr;
  ConfirmPopup* confirm = nullptr;
  DialogPopup* dialog = nullptr;
  NotEnoughResourcePanel* panel = nullptr;
};

TEST_F(ShopPopupsTest, ConfirmAnswersOnceForEveryWayOfClosing) {
  struct Case {
    const char* how;
    std::function<void(ShopPopupsTest&)> close;
    bool answer;
  };
  // Only Yes answers true; No, the close button and Back all count as a refusal.
  const Case cases[] = {
      {"yes", [](ShopPopupsTest& t) { t.Tap("Confirm Popup/Window/Buttons/Yes"); }, true},
      {"no", [](ShopPopupsTest& t) { t.Tap("Confirm Popup/Window/Buttons/No"); }, false},
      {"close button", [](ShopPopupsTest& t) { t.Tap("Confirm Popup/Window/Close Button"); }, false},
      {"Back", [](ShopPopupsTest& t) { t.Back(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // A list and not a single flag, so a second answer would show even if it repeated the first.
    std::vector<bool> answers;
    confirm->Show("Sniper", "Are you sure that you want to buy this item", "🎯",
                  [&](bool yes) { answers.push_back(yes); });
    Step();
    ASSERT_TRUE(Open("Confirm Popup"));
    EXPECT_EQ(TextOf("Confirm Popup/Window/Title"), "Sniper");
    EXPECT_EQ(TextOf("Confirm Popup/Window/Body"), "Are you sure that you want to buy this item");
    EXPECT_TRUE(At("Confirm Popup/Window/Content/Icon").activeSelf());
    c.close(*this);
    EXPECT_FALSE(Open("Confirm Popup"));
    EXPECT_EQ(answers, std::vector<bool>{c.answer});
    EXPECT_EQ(confirm->isConfirm, c.answer);
    // Extra frames give a late second answer, such as one sent by the closing panel, time to
    // arrive.
    Step(3);
    EXPECT_EQ(answers.size(), 1u) << "answered once";
  }
  // No icon: the image is hidden.
  confirm->Show("", "Are you sure that you want to buy this item", "", {});
  Step();
  EXPECT_FALSE(At("Confirm Popup/Window/Content/Icon").activeSelf());
}

TEST_F(ShopPopupsTest, DialogShowsOneVariantAndNotEnoughPanelOneWarning) {
  dialog->Show("PURCHASE SUCCEEDS");
  Step();
  EXPECT_TRUE(Open("Dialog Popup"));
  EXPECT_EQ(dialog->Message(), "PURCHASE SUCCEEDS");
  EXPECT_TRUE(At("Dialog Popup/Window/Content/Purchase Complete").activeSelf());
  EXPECT_FALSE(At("Dialog Popup/Window/Content/Not Enough").activeSelf());
  // Called while the dialog is still open: the variant and text must switch at once, with no frame
  // in between. The currency name is put in lower case for the message.
  dialog->ShowNotEnoughCurrency("Gem");
  EXPECT_EQ(dialog->Message(), "Not enough gem");
  EXPECT_FALSE(At("Dialog Popup/Window/Content/Purchase Complete").activeSelf());
  EXPECT_TRUE(At("Dialog Popup/Window/Content/Not Enough").activeSelf());
  Back();
  EXPECT_FALSE(Open("Dialog Popup"));
  // Closing clears the message, so an old text is not left behind for the next opening.
  EXPECT_EQ(dialog->Message(), "");

  const char* coin = "Not Enough Resource Panel/Window/Content/Coin Warning";
  const char* gem = "Not Enough Resource Panel/Window/Content/Gem Warning";
  panel->ShowWarning(Currency::Gem);
  Step();
  EXPECT_TRUE(Open("Not Enough Resource Panel"));
  EXPECT_TRUE(At(gem).activeSelf());
  EXPECT_FALSE(At(coin).activeSelf());
  Tap("Not Enough Resource Panel/Window/Close Button");
  EXPECT_FALSE(Open("Not Enough Resource Panel"));
  EXPECT_FALSE(At(gem).activeSelf());
  // Coin follows Gem on the same panel, so a warning left on from the first showing would be seen
  // here.
  panel->ShowWarning(Currency::Coin);
  Step();
  EXPECT_TRUE(At(coin).activeSelf());
  EXPECT_FALSE(At(gem).activeSelf());
  Back();
  EXPECT_FALSE(Open("Not Enough Resource Panel"));
  EXPECT_FALSE(At(coin).activeSelf()) << "Back hides the warning with the panel";
  // Ads has no warning of its own, so neither of the two may appear.
  panel->ShowWarning(Currency::Ads);
  EXPECT_FALSE(At(coin).activeSelf());
  EXPECT_FALSE(At(gem).activeSelf());
}

}  // namespace
