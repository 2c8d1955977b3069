// The lucky spin on the menu as a player meets it: the menu's button opens the wheel, a spin pays
// the prize whose slice the pointer stops in, and the free spin waits more than 23 hours.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/common/StoredKeys.h"
#include "game/quests/SpinController.h"
#include "tests/scenario/ScriptSession.h"

using namespace rb;

namespace {

nlohmann::json TapOn(rbtest::ScriptSession& s, const std::string& name) {
  GameObject* g = s.engine->Find(name);
  EXPECT_NE(g, nullptr) << name;
  glm::vec2 c = g ? g->GetComponent<ui::RectTransform>()->ScreenRect().center() : glm::vec2(0.f);
  return {{"tap", {c.x / float(Screen::width), c.y / float(Screen::height)}}};
}

SpinController* Spin(rbtest::ScriptSession& s) {
  SpinController* found = nullptr;
  s.engine->activeScene().ForEach([&](GameObject& g) {
    if (!found) found = g.GetComponent<SpinController>();
  });
  return found;
}

// The slice whose centre is nearest the pointer, found on screen through the turned wheel.
int SliceUnderPointer(rbtest::ScriptSession& s, SpinController& c) {
  GameObject* pointer = s.engine->Find("Pointer");
  if (!pointer) return -1;
  glm::vec2 p = pointer->GetComponent<ui::RectTransform>()->ScreenRect().center();
  glm::vec2 centre = c.spinBoard->ScreenRect().center();
  int best = -1;
  float bestCos = -2.f;
  for (std::size_t i = 0; i < c.spinRewardItems.size(); ++i) {
    glm::vec2 q = c.spinRewardItems[i]->gameObject().GetComponent<ui::RectTransform>()->ScreenRect().center();
    float cosine = glm::dot(glm::normalize(q - centre), glm::normalize(p - centre));
    if (cosine > bestCos) {
      bestCos = cosine;
      best = static_cast<int>(i);
    }
  }
  return best;
}

TEST(SpinSession, TheMenuOpensTheWheelAndEachSpinPaysTheSliceThePointerStopsIn) {
  for (unsigned seed : {3u, 6u, 9u, 12u}) {
    rbtest::ScriptSession session("spin-session-" + std::to_string(seed), true);
    session.Play({{"seed", seed}, {"commands", {{{"load", 0}}, {{"frames", 3}}}}});
    session.Play({{"seed", seed}, {"commands", {TapOn(session, "Lucky Spin Button"), {{"frames", 3}}}}});
    SpinController* c = Spin(session);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->gameObject().activeInHierarchy()) << "the menu's button opens the spin screen";
    ASSERT_EQ(c->spinRewardItems.size(), 8u);
    // The free button, pressed as a player does.
    session.Play({{"seed", seed}, {"commands", {{{"date", "2027-03-10T12:00:00"}}, TapOn(session, "Free Button")}}});
    ASSERT_NE(c->choosenRewardIndex, -1) << "the free button spins";
    session.Play({{"commands", {{{"wait", 9.2}}}}});
    const nlohmann::json d = session.Dump();
    ASSERT_TRUE(d["spin"]["lastPrize"].is_string()) << "seed " << seed;
    const int slice = SliceUnderPointer(session, *c);
    ASSERT_GE(slice, 0);
    const std::string prize = d["spin"]["lastPrize"];
    EXPECT_EQ(prize.substr(0, c->spinRewardDatas[std::size_t(slice)].path.size()),
              c->spinRewardDatas[std::size_t(slice)].path)
        << "seed " << seed << ": drawn " << prize << ", pointer on slice " << slice;
    EXPECT_EQ(d["wallet"]["Coin"].get<int>() + d["wallet"]["Gem"].get<int>() > 0,
              prize.find("shop_item") == std::string::npos)
        << "a currency prize reached the wallet";
  }
}

TEST(SpinSession, FreeSpinIsRefusedAt22h59AndGivenAfter23Hours) {
  rbtest::ScriptSession session("spin-free", true);
  session.Play({{"seed", 5},
                {"commands",
                 {{{"load", 0}},
                  {{"frames", 3}},
                  {{"spin", "open"}},
                  {{"date", "2027-02-28T12:00:00"}},
                  {{"spin", "free"}},
                  {{"wait", 9.5}}}}});
  nlohmann::json d = session.Dump();
  ASSERT_TRUE(d["spin"]["lastPrize"].is_string());
  EXPECT_FALSE(d["spin"]["freeSpinReady"].get<bool>());
  EXPECT_EQ(d["spin"]["nextFreeSpin"], "2027-03-01T11:00:00") << "23 hours on, across the month's end";
  EXPECT_FALSE(session.store.GetString(std::string(StoredKeys::LastTimeGotFreeSpin.name), "").empty());
  SpinController* c = Spin(session);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->freeButton);
  GameObject* freeButton = &c->freeButton->gameObject();
  EXPECT_FALSE(freeButton->activeSelf());

  const nlohmann::json wallet = d["wallet"];
  session.Play({{"commands", {{{"date", "2027-03-01T10:59:00"}}, {{"spin", "free"}}, {{"wait", 9.5}}}}});
  d = session.Dump();
  EXPECT_EQ(d["wallet"], wallet) << "refused at 22 h 59 min";
  EXPECT_EQ(d["spin"]["drawn"], -1);

  // Shown again, the screen offers the free spin once more than 23 hours have passed.
  session.Play({{"commands", {{{"date", "2027-03-01T11:00:01"}}, {{"spin", "close"}}, {{"spin", "open"}}}}});
  EXPECT_TRUE(freeButton->activeSelf());
  session.Play({{"commands", {{{"spin", "free"}}}}});
  d = session.Dump();
  EXPECT_NE(d["spin"]["drawn"], -1) << "given after 23 hours";

  // Back during the turn closes the screen and pays the drawn prize at once.
  const std::string before = d["spin"]["lastPrize"];
  const int paidBefore = int(d["wallet"]["Coin"]) + int(d["wallet"]["Gem"]);
  for (auto type : {InputEvent::Type::KeyDown, InputEvent::Type::KeyUp}) {
    InputEvent e;
    e.type = type;
    e.key = Key::Escape;
    Input::QueueEvent(e);
    session.Play({{"commands", {{{"frames", 1}}}}});
  }
  d = session.Dump();
  EXPECT_FALSE(d["spin"]["open"].get<bool>());
  EXPECT_EQ(d["spin"]["drawn"], -1);
  EXPECT_TRUE(int(d["wallet"]["Coin"]) + int(d["wallet"]["Gem"]) > paidBefore ||
              std::string(d["spin"]["lastPrize"]).find("shop_item") != std::string::npos)
      << "paid " << d["spin"]["lastPrize"] << " (before: " << before << ")";
}

}  // namespace
