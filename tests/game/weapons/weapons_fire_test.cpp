// The fire cycle: fire delay, full-auto repeat, hold and release through the touch zone, the
// shot ray, equipping (locked weapons and the rewarded ad) and the "weaponTime" report.
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/gameflow/GameplayScene.h"
#include "game/weapons/TouchZone.h"
#include "game/weapons/Weapon.h"
#include "tests/game/WeaponFixture.h"

namespace {

using rb::Time;

// Records the shots, holds and releases that reach a weapon, so the tests can check the whole path
// from a queued touch through the touch zone and the weapon control. Touches are only queued, so
// their effect shows after the next Step. Other tests skip the touch path and call TryToShoot or
// SetWeapon directly to check the delay, the ad lock and the reports. The current weapon belongs
// to the WeaponControl class and not to one instance, and equipping another weapon or destroying
// the control is what sends the report.
class FakeWeapon : public rb::Weapon {
 public:
  std::vector<rb::Ray> rays;
  // Runs parallel to rays: entry i is the frame in which ray i was fired.
  std::vector<std::int64_t> shotFrames;
  int holds = 0;
  int releases = 0;
  void Shoot(const rb::Ray& r) override {
    rays.push_back(r);
    shotFrames.push_back(Time::frameCount);
  }
  void Hold() override { ++holds; }
  void Release() override { ++releases; }
};

class FireControl : public rbtest::WeaponFixture {
 protected:
  void SetUp() override {
    WeaponFixture::SetUp();
    rb::GameObject* canvas = rb::CreateObject("Canvas");
    canvas->AddComponent<rb::ui::RectTransform>();
    canvas->AddComponent<rb::ui::Canvas>();
    rb::GameObject* z = rb::CreateObject("TouchZone", &canvas->transform());
    auto* rt = z->AddComponent<rb::ui::RectTransform>();
    // Anchors at opposite corners with no extra size stretch the zone over the whole canvas, so
    // touches at all the positions used below land on it.
    rt->anchorMin = {0.f, 0.f};
    rt->anchorMax = {1.f, 1.f};
    rt->sizeDelta = {0.f, 0.f};
    // Zero alpha makes the image invisible, yet the zone still receives touches.
    z->AddComponent<rb::ui::Image>()->color = {1.f, 1.f, 1.f, 0.f};
    zone = z->AddComponent<rb::TouchZone>();
    control = rb::CreateObject("WeaponControl")->AddComponent<rb::WeaponControl>();
    control->touchZone = zone;
    // The event is static and the handler captures this fixture, so TearDown has to remove it
    // before the fixture goes away. Otherwise a later weapon change would call into a dead object.
    changedHandle = rb::WeaponControl::OnWeaponChanged.Add([this] { ++changed; });
    Step();
  }
  void TearDown() override {
    rb::WeaponControl::OnWeaponChanged.Remove(changedHandle);
    WeaponFixture::TearDown();
  }
  // The id tells fingers apart: a release must carry the id of its press, and a second finger
  // needs an id of its own.
  void Touch(rb::InputEvent::Type type, glm::vec2 p, int id = 1) {
    rb::InputEvent e;
    e.type = type;
    e.id = id;
    e.position = p;
    rb::Input::QueueEvent(e);
  }
  std::vector<rb::AnalyticsEvent> WeaponTimes() const { return analytics.Named("weaponTime"); }

  FakeWeapon gun, other;  // outlive the engine: leaving the room reports the current one
  rb::TouchZone* zone = nullptr;
  rb::WeaponControl* control = nullptr;
  int changed = 0;
  rb::Event<>::Handle changedHandle = 0;
  const glm::vec2 centre{640.f, 360.f};
};

TEST_F(FireControl, ShotWaitsUntilTimeIsStrictlyPastReadyTime) {
  gun.fireDelay = 0.1f;
  // The clip matters only for its name, which the room records when the sound is played.
  gun.shootSound.ptr = rb::AudioClip::FromSamples("click", std::vector<std::int16_t>(64, 0), 1, 22050);
  // Ready exactly now is not enough: the time has to be greater than readyTime, so the first try
  // fails and the same call succeeds one frame later.
  gun.readyTime = Time::time;
  EXPECT_FALSE(gun.TryToShoot(Forward()));
  EXPECT_TRUE(room->playedSfx.empty()) << "a refused shot plays no sound";
  Step();
  ASSERT_TRUE(gun.TryToShoot(Forward()));
  EXPECT_FLOAT_EQ(gun.readyTime, Time::time + 0.1f);
  EXPECT_EQ(room->playedSfx, std::vector<std::string>{"click"});
  Step(2);  // 0.067 s later: still inside the delay
  EXPECT_FALSE(gun.TryToShoot(Forward()));
  // Four frames after the shot make about 0.133 s, which is past the 0.1 s delay.
  Step(2);
  EXPECT_TRUE(gun.TryToShoot(Forward()));
  EXPECT_EQ(gun.rays.size(), 2u);
}

TEST_F(FireControl, HeldFullAutoFiresOncePerFrameAndStopsOnRelease) {
  gun.isFullAuto = true;
  gun.fireDelay = 0.f;
  control->SetWeapon(&gun);
  Touch(rb::InputEvent::Type::TouchDown, centre);
  // With no delay the tap sets readyTime to the current time. The hold in the same frame is then
  // refused by the strict comparison, which is what keeps full auto at one shot per frame.
  Step();
  EXPECT_EQ(gun.rays.size(), 1u) << "the tap and the hold of the press frame make one shot";
  Step(4);
  ASSERT_EQ(gun.rays.size(), 5u);
  for (std::size_t i = 1; i < gun.shotFrames.size(); ++i) EXPECT_EQ(gun.shotFrames[i], gun.shotFrames[i - 1] + 1);
  EXPECT_EQ(gun.holds, 0) << "a full-auto weapon never receives Hold";
  Touch(rb::InputEvent::Type::TouchUp, centre);
  // The release is handled before the held finger can fire again, so the count stays at 5 even in
  // the first of these frames.
  Step(3);
  EXPECT_EQ(gun.rays.size(), 5u);
  EXPECT_EQ(gun.releases, 1);
}

TEST_F(FireControl, HeldSingleShotWeaponGetsHoldEveryFrame) {
  gun.fireDelay = 0.f;
  control->SetWeapon(&gun);
  Touch(rb::InputEvent::Type::TouchDown, centre);
  Step(4);
  EXPECT_EQ(gun.rays.size(), 1u);
  // The press frame counts too: one shot from the tap, and a Hold in each of the four frames.
  EXPECT_EQ(gun.holds, 4);
  Touch(rb::InputEvent::Type::TouchUp, centre);
  Step();
  EXPECT_EQ(gun.releases, 1);
  EXPECT_FALSE(zone->isHolding);
}

TEST_F(FireControl, ShotRayStartsTwoUnitsOutThroughTheLatestFinger) {
  control->SetWeapon(&gun);
  gun.fireDelay = 0.f;
  glm::vec2 left{200.f, 300.f}, right{1100.f, 500.f};
  Touch(rb::InputEvent::Type::TouchDown, left, 1);
  Step();
  // The first finger is still down, so this shot shows that the ray follows the newest press and
  // not the finger that was there before.
  Touch(rb::InputEvent::Type::TouchDown, right, 2);
  Step();
  ASSERT_EQ(gun.rays.size(), 2u);
  rb::Ray expected = camera->ScreenPointToRay(right);
  // The ray's origin is moved 2 units along its own direction; the direction itself stays as the
  // camera gave it.
  EXPECT_NEAR(glm::distance(gun.rays[1].origin, expected.origin + expected.direction * 2.f), 0.f, 1e-4f);
  EXPECT_NEAR(glm::distance(gun.rays[1].direction, expected.direction), 0.f, 1e-5f);
  rb::Ray first = camera->ScreenPointToRay(left);
  EXPECT_NEAR(glm::distance(gun.rays[0].origin, first.origin + first.direction * 2.f), 0.f, 1e-4f);
}

TEST_F(FireControl, ViewModeIgnoresTapsAndHoldsButNotRelease) {
  control->SetWeapon(&gun);
  room->isViewMode = true;
  Touch(rb::InputEvent::Type::TouchDown, centre);
  Step(3);
  EXPECT_TRUE(gun.rays.empty());
  EXPECT_EQ(gun.holds, 0);
  Touch(rb::InputEvent::Type::TouchUp, centre);
  Step();
  // The weapon gets a Release although no shot or Hold came before it, so Release has to cope with
  // a weapon that was never started.
  EXPECT_EQ(gun.releases, 1);
}

TEST_F(FireControl, EnteringViewModeLetsGoOfAHeldWeapon) {
  control->SetWeapon(&gun);
  Touch(rb::InputEvent::Type::TouchDown, centre);
  Step(2);
  // Only the event is raised; the test does not set isViewMode itself. The weapon is let go inside
  // this call, without waiting for a frame.
  rb::GameplayScene::OnViewModeChanged.Raise(true);
  EXPECT_EQ(gun.releases, 1);
  EXPECT_FALSE(zone->isHolding);
  int holds = gun.holds;
  // No touch-up was queued, so the finger is still down during these frames.
  Step(2);
  EXPECT_EQ(gun.holds, holds) << "the held finger no longer drives the weapon";
  rb::GameplayScene::OnViewModeChanged.Raise(false);
  // Leaving view mode must not release the weapon a second time.
  EXPECT_EQ(gun.releases, 1);
}

TEST_F(FireControl, NoWeaponMeansTapsAreIgnored) {
  // With nothing equipped, press, hold and release all have to get past a null current weapon.
  Touch(rb::InputEvent::Type::TouchDown, centre);
  Step(2);
  Touch(rb::InputEvent::Type::TouchUp, centre);
  Step();
  EXPECT_EQ(rb::WeaponControl::CurrentWeapon(), nullptr);
  EXPECT_TRUE(gun.rays.empty());
}

TEST_F(FireControl, ChangingWeaponsReportsWholeSecondsOfTheOutgoingOne) {
  gun.name = "First";
  int ok = 0;
  control->SetWeapon(&gun, [&] { ++ok; });
  EXPECT_TRUE(WeaponTimes().empty()) << "the first weapon of a room reports nothing";
  EXPECT_EQ(rb::WeaponControl::CurrentWeapon(), &gun);
  // The time is cut down to whole seconds, not rounded: 3.9 s is reported as 3.
  Step(117);  // 3.9 s
  control->SetWeapon(&other);
  auto events = WeaponTimes();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].params, (std::vector<rb::AnalyticsParam>{{"name", "First"}, {"time", 3}}));
  control->SetWeapon(&other);  // the same one again still counts as a change
  // Three calls to SetWeapon give three changes, while ok stays at 1 because only the first call
  // passed a callback.
  EXPECT_EQ(changed, 3);
  EXPECT_EQ(ok, 1);
}

TEST_F(FireControl, LockedWeaponNeedsAWatchedAd) {
  control->SetWeapon(&gun);
  other.needAds = true;
  // Equipping the first gun already raised the event, so counting starts again here.
  changed = 0;

  control->SetWeapon(&other);  // no ad ready
  rb::ServiceManager::SetRewardedAnswer(false);
  control->SetWeapon(&other);  // ad closed early
  // The ad's answer arrives during Tick, so a refusal can only be judged after it.
  rb::ServiceManager::Tick();
  EXPECT_EQ(rb::WeaponControl::CurrentWeapon(), &gun);
  EXPECT_FALSE(other.IsUnlocked());
  EXPECT_EQ(changed, 0);
  EXPECT_TRUE(WeaponTimes().empty()) << "a refused change leaves the weapon clock alone";

  rb::ServiceManager::SetRewardedAnswer(true);
  control->SetWeapon(&other);
  EXPECT_EQ(rb::WeaponControl::CurrentWeapon(), &gun) << "equipped only once the ad reports back";
  rb::ServiceManager::Tick();
  EXPECT_EQ(rb::WeaponControl::CurrentWeapon(), &other);
  EXPECT_TRUE(other.IsUnlocked());
  EXPECT_FALSE(other.isUnlocked) << "the shared asset keeps what was authored";
  EXPECT_EQ(changed, 1);
}

TEST_F(FireControl, WeaponWithoutAdRequirementIsAlwaysUnlocked) {
  // Both flags are false: a weapon that needs no ad counts as unlocked whatever isUnlocked says.
  other.needAds = false;
  other.isUnlocked = false;
  control->SetWeapon(&other);
  EXPECT_EQ(rb::WeaponControl::CurrentWeapon(), &other);
}

TEST_F(FireControl, LeavingTheRoomReportsAndClearsTheWeapon) {
  gun.name = "Held";
  control->SetWeapon(&gun);
  Step(60);
  // Destroying the control stands for leaving the room; the Step below lets it take effect.
  rb::Destroy(&control->gameObject());
  Step();
  EXPECT_EQ(rb::WeaponControl::CurrentWeapon(), nullptr);
  auto events = WeaponTimes();
  ASSERT_EQ(events.size(), 1u);
  // Only the name is compared. 60 frames come to about 2 s, right at the edge of a whole second.
  EXPECT_EQ(events[0].params[0], rb::AnalyticsParam("name", "Held"));
}

}  // namespace
