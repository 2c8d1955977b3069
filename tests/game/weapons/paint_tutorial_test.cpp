// The paint gun's tutorial: three pages turned by one tap each, then the paint gun in hand; the
// stored step keeps it from coming back; the paint button equips the gun and glows while held.
#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/common/KeyValueStore.h"
#include "game/common/StoredKeys.h"
#include "game/weapons/PaintItemTurtorial.h"
#include "game/weapons/Weapon.h"
#include "tests/game/WeaponFixture.h"

namespace {

// Plays the tutorial through queued touches and frame steps, then checks the panel, the paint
// button, the current weapon and the stored step. The stored step decides how a tutorial starts,
// so a test that wants a returning player writes it before calling MakeTutorial. MakeTutorial
// builds the scene and runs one frame, after which Tap and Step move it along. The weapons here
// have an empty Shoot, because the tests look at which weapon is equipped and not at what it
// fires.
class StillWeapon : public rb::Weapon {
 public:
  void Shoot(const rb::Ray&) override {}
};

class PaintTutorialTest : public rbtest::WeaponFixture {
 protected:
  // Googletest builds a new fixture object for each test, so the store starts empty and no step
  // carries over from an earlier test. It is installed before a tutorial exists, so that the
  // tutorial reads this store.
  void SetUp() override {
    WeaponFixture::SetUp();
    rb::SetKeyValueStore(&store);
    paint->name = "Paint";
    other->name = "Pistol";
    control = rb::CreateObject("WeaponControl")->AddComponent<rb::WeaponControl>();
  }
  // The global store pointer refers to a member of this fixture and must be cleared before the
  // fixture is destroyed. The base teardown runs first, while the store is still installed.
  void TearDown() override {
    WeaponFixture::TearDown();
    rb::SetKeyValueStore(nullptr);
  }
  // A room's tutorial: a panel of three pages, three hands, the paint button.
  rb::PaintItemTurtorial* MakeTutorial() {
    rb::GameObject* canvas = rb::CreateObject("Canvas");
    canvas->AddComponent<rb::ui::RectTransform>();
    canvas->AddComponent<rb::ui::Canvas>();
    panel = rb::CreateObject("Tutorial Panel", &canvas->transform());
    panel->AddComponent<rb::ui::RectTransform>();
    for (int i = 0; i < 3; ++i) {
      pages[i] = rb::CreateObject("Page", &panel->transform());
      pages[i]->AddComponent<rb::ui::RectTransform>();
      hands[i] = rb::CreateObject("Hand", &pages[i]->transform());
      hands[i]->AddComponent<rb::ui::RectTransform>();
    }
    rb::GameObject* b = rb::CreateObject("Paint Button", &canvas->transform());
    b->AddComponent<rb::ui::RectTransform>();
    b->AddComponent<rb::ui::Image>();
    button = b->AddComponent<rb::ui::Button>();
    auto* t = rb::CreateObject("Tutorial")->AddComponent<rb::PaintItemTurtorial>();
    t->TutorialPanel = rb::Ref<rb::GameObject>(panel);
    t->PaintButton = rb::Ref<rb::ui::Button>(button);
    t->Hand1 = rb::Ref<rb::GameObject>(hands[0]);
    t->Hand2 = rb::Ref<rb::GameObject>(hands[1]);
    t->Hand3 = rb::Ref<rb::GameObject>(hands[2]);
    t->paintWeapon.ptr = paint;
    Step();
    return t;
  }
  // Press and release go into separate frames, so one tap costs two steps. That counts towards the
  // half-second wait: the early tap goes down in the 9th frame of a page, the accepted one in the
  // 19th, about 0.63 s in at 30 frames per second.
  void Tap() {
    rb::InputEvent e;
    e.id = 1;
    e.position = {60.f, 60.f};  // beside the paint button
    e.type = rb::InputEvent::Type::TouchDown;
    rb::Input::QueueEvent(e);
    Step();
    e.type = rb::InputEvent::Type::TouchUp;
    rb::Input::QueueEvent(e);
    Step();
  }
  int StoredStep() { return rb::Read(rb::StoredKeys::PaintTutorialStep); }
  std::string ButtonPicture() { return button->gameObject().GetComponent<rb::ui::Image>()->emoji; }

  rb::MemoryKeyValueStore store;
  // The tests hand raw pointers to the weapon control, so the weapons are owned here, where they
  // outlive TearDown.
  std::shared_ptr<StillWeapon> paint = std::make_shared<StillWeapon>();
  std::shared_ptr<StillWeapon> other = std::make_shared<StillWeapon>();
  rb::WeaponControl* control = nullptr;
  rb::GameObject* panel = nullptr;
  rb::GameObject* pages[3] = {};
  rb::GameObject* hands[3] = {};
  rb::ui::Button* button = nullptr;
};

TEST_F(PaintTutorialTest, FirstVisitTurnsThreePagesOneTapEachThenHandsOverThePaintGun) {
  auto* t = MakeTutorial();
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_FALSE(button->gameObject().activeSelf());
  for (int page = 0; page < 3; ++page) {
    EXPECT_EQ(t->shownPage(), page);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pages[i]->activeSelf(), i == page) << "page " << page;
    // The hand of the page pulses, and a tap inside the first half second does not count.
    Step(8);
    EXPECT_GT(hands[page]->transform().localScale().x, 1.05f) << "page " << page;
    Tap();
    EXPECT_EQ(t->shownPage(), page) << "tapped too early";
    Step(8);
    // Still the old step: the early tap was dropped, not saved up until the wait was over.
    EXPECT_EQ(StoredStep(), page);
    Tap();
    // The stored value counts finished pages, so it reads 1 after the first page and 3 after the
    // last.
    EXPECT_EQ(StoredStep(), page + 1);
  }
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(button->gameObject().activeSelf());
  EXPECT_EQ(rb::WeaponControl::CurrentWeapon(), paint.get());
  EXPECT_EQ(ButtonPicture(), t->glowPainter);
}

TEST_F(PaintTutorialTest, AStartedOrFinishedTutorialShowsThePaintButtonAtOnce) {
  // A stored 1 already skips the panel: a tutorial left after its first page is not resumed at the
  // second.
  for (int stored : {1, 2, 3}) {
    rb::Write(rb::StoredKeys::PaintTutorialStep, stored);
    auto* t = MakeTutorial();
    EXPECT_FALSE(panel->activeSelf()) << stored;
    EXPECT_TRUE(button->gameObject().activeSelf()) << stored;
    EXPECT_EQ(rb::WeaponControl::CurrentWeapon(), nullptr) << stored;
    EXPECT_EQ(ButtonPicture(), t->normalPainter) << stored;
    // A full second passes first, so the tap cannot be ignored merely for coming too early.
    Step(30);
    Tap();
    EXPECT_EQ(StoredStep(), stored) << "a tap in the room is not a tutorial step";
    rb::Destroy(&t->gameObject());
    // The button's parent is the canvas, which also holds the panel and its pages, so this removes
    // the whole interface. The Step after it lets the destruction finish before the next value
    // builds a new scene.
    rb::Destroy(&button->gameObject().transform().parent()->gameObject());
    Step();
  }
}

TEST_F(PaintTutorialTest, ThePaintButtonEquipsThePaintGunAndGlowsOnlyWhileItIsHeld) {
  rb::Write(rb::StoredKeys::PaintTutorialStep, 3);
  auto* t = MakeTutorial();
  button->onClick.Raise();
  EXPECT_EQ(rb::WeaponControl::CurrentWeapon(), paint.get());
  EXPECT_EQ(ButtonPicture(), t->glowPainter);
  // The button is not touched here: the change of weapon alone has to put the normal picture back.
  control->SetWeapon(other.get());
  EXPECT_EQ(ButtonPicture(), t->normalPainter);
}

}  // namespace
