// The screen stack: screens opened over one another draw and take input in the order they
// opened, and Back closes them top first.
#include <string>
#include <vector>

#include "engine/UiTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ScreenStack.h"
#include "engine/ui/Widgets.h"

using namespace rb;
using namespace rb::ui;

namespace {

using rb::ui::Image;

class UiScreensTest : public rbtest::UiFixture {
 protected:
  // A full-screen modal screen with a backdrop, closed until opened.
  ScreenPanel* MakeScreen(const char* name, GameObject* parent) {
    RectTransform* rt = MakeRect(name, parent, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    rt->gameObject().AddComponent<Image>();  // the backdrop
    rt->gameObject().SetActive(false);
    auto* panel = rt->gameObject().AddComponent<ScreenPanel>();
    panel->onClosed.Add([this, name] { closed.push_back(name); });
    return panel;
  }
  Button* MakeButton(const char* name, GameObject* parent, glm::vec2 pos, int* clicks) {
    Image* img = MakeImage(name, parent, pos, {200, 100});
    auto* b = img->gameObject().AddComponent<Button>();
    b->onClick.Add([clicks] { ++*clicks; });
    return b;
  }
  void Tap(glm::vec2 p) {
    Press(p);
    Release(p);
    Step(2);
  }
  void Escape() {
    InputEvent e;
    e.type = InputEvent::Type::KeyDown;
    e.key = Key::Escape;
    Input::QueueEvent(e);
    Step();
    e.type = InputEvent::Type::KeyUp;
    Input::QueueEvent(e);
    Step();
  }
  ScreenStack& stack() { return ui->screens(); }
  std::vector<std::string> closed;
};

// Canvas units equal screen pixels at 1920x1080; canvas y = 1080 - screen y.
const glm::vec2 kShopButtonAt{200, 930};  // the menu's shop button, screen pixels
const glm::vec2 kBuyAt{1000, 530};         // the shop's buy button and, over it, the dialog's yes

TEST_F(UiScreensTest, ConfirmOverShopOverMenuTakesInputAndClosesTopFirst) {
  GameObject* menu = MakeCanvas(10, "Menu");
  int shopClicks = 0, buyClicks = 0, yesClicks = 0, unhandled = 0, confirmBacks = 0;
  Button* shopButton = MakeButton("ShopButton", menu, {100, 100}, &shopClicks);
  ScreenPanel* shop = MakeScreen("Shop", menu);
  MakeButton("Buy", &shop->gameObject(), {900, 500}, &buyClicks);
  // The dialog sits on a canvas sorted below the menu's: the stack, not the canvas, puts it on top.
  GameObject* dialogs = MakeCanvas(0, "Dialogs");
  ScreenPanel* confirm = MakeScreen("Confirm", dialogs);
  MakeButton("Yes", &confirm->gameObject(), {900, 500}, &yesClicks);
  confirm->onBack.Add([&] { ++confirmBacks; });
  stack().onBackUnhandled.Add([&] { ++unhandled; });
  shopButton->onClick.Add([&] { shop->Open(); });
  Step();

  Tap(kShopButtonAt);
  EXPECT_EQ(shopClicks, 1);
  ASSERT_EQ(stack().Top(), shop);
  Tap(kShopButtonAt);  // the shop covers the menu: its backdrop takes the tap
  EXPECT_EQ(shopClicks, 1);

  confirm->Open();
  EXPECT_EQ(stack().Panels(), (std::vector<ScreenPanel*>{shop, confirm}));
  Tap(kBuyAt);
  EXPECT_EQ(yesClicks, 1);
  EXPECT_EQ(buyClicks, 0);

  Escape();  // the dialog goes, the shop stays
  EXPECT_EQ(confirmBacks, 1);
  EXPECT_FALSE(confirm->gameObject().activeSelf());
  EXPECT_TRUE(shop->IsOpen());
  Tap(kBuyAt);
  EXPECT_EQ(buyClicks, 1);
  EXPECT_EQ(yesClicks, 1);

  Escape();  // then the shop, back to the menu
  EXPECT_FALSE(shop->gameObject().activeSelf());
  EXPECT_EQ(stack().Count(), 0);
  Tap(kShopButtonAt);
  EXPECT_EQ(shopClicks, 2);
  stack().Back();  // the shop button opened the shop again; Back closes it
  EXPECT_EQ(unhandled, 0);
  Escape();  // nothing open: the menu's owner hears it
  EXPECT_EQ(unhandled, 1);
  EXPECT_EQ(closed, (std::vector<std::string>{"Confirm", "Shop", "Shop"}));
}

TEST_F(UiScreensTest, ClosingAScreenClosesWhatOpenedOverItAndModalityDecidesInput) {
  GameObject* canvas = MakeCanvas();
  int menuClicks = 0;
  MakeButton("MenuButton", canvas, {100, 100}, &menuClicks);
  ScreenPanel* shop = MakeScreen("Shop", canvas);
  ScreenPanel* confirm = MakeScreen("Confirm", &shop->gameObject());  // a dialog inside the shop
  ScreenPanel* notice = MakeScreen("Notice", canvas);
  Step();

  // A press beside a modal screen's own widgets goes nowhere, not to the world either.
  shop->Open();
  confirm->Open();
  Press({1500, 200});
  Step();
  EXPECT_EQ(Input::worldTouchCount(), 0);
  Release({1500, 200});
  Step();

  // Closing the shop closes the dialog opened over it first; reopening the shop does not bring
  // the dialog back.
  shop->Close();
  EXPECT_EQ(closed, (std::vector<std::string>{"Confirm", "Shop"}));
  EXPECT_EQ(stack().Count(), 0);
  shop->Open();
  EXPECT_FALSE(confirm->gameObject().activeSelf());
  EXPECT_EQ(stack().Panels(), (std::vector<ScreenPanel*>{shop}));
  shop->Close();

  // A screen that answers Back itself stays open and hears it.
  int backs = 0;
  notice->closeOnBack = false;
  notice->onBack.Add([&] { ++backs; });
  notice->Open();
  Escape();
  EXPECT_EQ(backs, 1);
  EXPECT_TRUE(notice->IsOpen());

  // Outside its own rectangle a modal screen still blocks; one that is not modal leaves what is
  // under it usable.
  notice->GetComponent<RectTransform>()->anchorMin = {0.5f, 0.5f};  // the upper right quarter only
  Tap(kShopButtonAt);
  EXPECT_EQ(menuClicks, 0);
  notice->modal = false;
  Tap(kShopButtonAt);
  EXPECT_EQ(menuClicks, 1);

  // Destroying an open screen's object takes it off the stack.
  Destroy(&notice->gameObject());
  Step();
  EXPECT_EQ(stack().Count(), 0);
  EXPECT_EQ(stack().Top(), nullptr);
}

}  // namespace
