/*
 * Drives tweens and sequences through an Engine with fixed-length frames and compares values,
 * handle states and callback counts with figures worked out by hand. The fixture registers the
 * Tweens module, so a tween that has been created advances during the following Run calls without
 * further setup. Getter and setter lambdas read and write fixture fields or test locals, which is
 * how a test sees what the frames did. Handles are kept where a test kills a tween or asks about
 * its state later.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Shortcuts.h"
#include "engine/tween/Tween.h"

using namespace rb;

namespace {

constexpr float kDt = 0.125f;  // exact in binary, so frame sums hit tween ends exactly

// The engine and value are new for each test, but Random and Time::timeScale are static and would
// carry over. The seed is therefore set up front and the time scale put back afterwards.
class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.AddModule<Tweens>();
    Random::Seed(7);
  }
  void TearDown() override { Time::timeScale = 1.f; }
  // Time passes in whole frames: Run(0.75f) makes six. Other lengths round to the nearest count,
  // so 0.3 would run two frames, or 0.25 s; keep test times multiples of kDt.
  void Run(float seconds) { engine.RunFrames(static_cast<int>(std::lround(seconds / kDt)), kDt); }
  // A plain float tween with a linear ease, recording into value.
  Tween Linear(float to, float duration) {
    // Tweens made here share value, so two running together overwrite each other; a test that
    // needs a second number passes its own lambdas to DOFloat. With the linear ease the expected
    // value follows directly from the elapsed fraction.
    return DOFloat([this] { return value; }, [this](float v) { value = v; }, to, duration).SetEase(Ease::Linear);
  }

  Engine engine;
  float value = 0.f;
};

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndHasAName) {
  // Relies on the enum running without gaps from 0 to InOutBounce as its last entry; a curve
  // placed after that one would not be visited.
  for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
    Ease e = static_cast<Ease>(i);
    EXPECT_FLOAT_EQ(Evaluate(e, 0.f), 0.f) << EaseName(e);
    EXPECT_NEAR(Evaluate(e, 1.f), 1.f, 1e-6f) << EaseName(e);
    EXPECT_NEAR(Evaluate(e, 0.999f), 1.f, 0.05f) << EaseName(e);  // continuous at the end
    Ease back = Ease::Linear;
    ASSERT_TRUE(TryEaseFromName(EaseName(e), back));
    EXPECT_EQ(back, e);
  }
  // Halfway values by hand: InQuad is 0.5 * 0.5 = 0.25, and OutQuad mirrors it as 1 - 0.25 = 0.75.
  EXPECT_FLOAT_EQ(Evaluate(Ease::InQuad, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(Evaluate(Ease::InOutCubic, 0.5f), 0.5f);
  EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.f);   // overshoots
  EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.f);    // winds up
  // Lookup by name ignores case, and an unknown name falls back to OutQuad instead of failing.
  EXPECT_EQ(FromName("outbounce"), Ease::OutBounce);
  EXPECT_EQ(FromName("NoSuchEase"), Ease::OutQuad);
}

TEST_F(TweenTest, MoveUsesOutQuadByDefaultStartsAfterDelayAndEndsExactly) {
  GameObject* obj = CreateObject("box");
  int completes = 0;
  DOMove(obj->transform(), {4, 0, 0}, 1.f).SetDelay(0.5f).OnComplete([&] { ++completes; });
  Run(0.25f);
  obj->transform().SetPosition({2, 0, 0});  // moved during the delay: the tween starts from here
  Run(0.25f + 0.5f);
  // One second has passed, half of it delay, so the tween is halfway and OutQuad gives 0.75: x =
  // 3.5. A start read at creation would give 4 * 0.75 = 3 instead.
  EXPECT_NEAR(obj->transform().position().x, 2.f + 2.f * 0.75f, 1e-4f);
  Run(0.5f);
  EXPECT_EQ(obj->transform().position(), glm::vec3(4, 0, 0));
  EXPECT_EQ(completes, 1);
  Run(1.f);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, LoopsRestartYoyoAndForever) {
  int steps = 0, completes = 0;
  // A step completes at the end of each one-second play, the last included, hence two steps but
  // one completion. At 1.25 s the second play is a quarter of the way back, so value is 0.75.
  Linear(1.f, 1.f).SetLoops(2, LoopType::Yoyo).OnStepComplete([&] { ++steps; }).OnComplete([&] { ++completes; });
  Run(0.5f);
  EXPECT_FLOAT_EQ(value, 0.5f);
  Run(0.75f);
  EXPECT_FLOAT_EQ(value, 0.75f);  // on the way back
  Run(0.75f);
  EXPECT_FLOAT_EQ(value, 0.f);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(completes, 1);

  value = 0.f;
  Tween restart = Linear(1.f, 1.f).SetLoops(3, LoopType::Restart);
  // Two full plays and a quarter of the third. The next second runs past the end at 3 s, where
  // value has to stay at 1 rather than wrap round to 0.25.
  Run(2.25f);
  EXPECT_FLOAT_EQ(value, 0.25f);
  Run(1.f);
  EXPECT_FLOAT_EQ(value, 1.f);
  EXPECT_FALSE(restart.IsActive());

  float other = 0.f;
  bool done = false;
  Tween forever = DOFloat([&] { return other; }, [&](float v) { other = v; }, 1.f, 0.5f)
                      .SetLoops(-1, LoopType::Yoyo)
                      .OnComplete([&] { done = true; });
  // Long enough for forty half-second plays; a loop count of -1 must never reach completion.
  Run(20.f);
  EXPECT_TRUE(forever.IsPlaying());
  EXPECT_FALSE(done);
}

TEST_F(TweenTest, KilledTweenNeverCallsBack) {
  int updates = 0, completes = 0;
  Tween t = Linear(1.f, 1.f).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completes; });
  Run(0.5f);
  int updatesAtKill = updates;
  t.Kill();
  float frozen = value;
  Run(2.f);
  EXPECT_EQ(updates, updatesAtKill);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(value, frozen);
  EXPECT_FALSE(t.IsActive());

  // Killed from its own update callback: no completion either, even on the last frame.
  Tween self;
  // The callback captures self by reference, so the variable has to exist before the tween is
  // assigned to it. Lasting a single frame, the tween gets its first update on the frame that
  // would also complete it.
  self = Linear(2.f, kDt).OnUpdate([&] { self.Kill(); }).OnComplete([&] { ++completes; });
  Run(1.f);
  EXPECT_EQ(completes, 0);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEndAndCallsBackOnce) {
  int completes = 0, kills = 0;
  Tween t = Linear(1.f, 1.f).SetLoops(3, LoopType::Yoyo).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
  Run(0.25f);
  t.Kill(true);
  EXPECT_FLOAT_EQ(value, 1.f);  // odd number of yoyo plays ends at the far end
  // The handle is already dead, so a second kill must change nothing and both counters stay at
  // one.
  t.Kill(true);
  Run(1.f);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(kills, 1);

  // A tween still in its delay completes too (it reads its start first).
  value = 3.f;
  Linear(5.f, 1.f).SetDelay(10.f).OnComplete([&] { ++completes; }).Kill(true);
  EXPECT_FLOAT_EQ(value, 5.f);
  EXPECT_EQ(completes, 2);
}

TEST_F(TweenTest, TweenBoundToDestroyedObjectStopsSilently) {
  GameObject* obj = CreateObject("doomed");
  int callbacks = 0;
  Tween move = DOMove(obj->transform(), {10, 0, 0}, 1.f).OnUpdate([&] { ++callbacks; }).OnComplete([&] { ++callbacks; });
  // These lambdas don't use obj; SetTarget alone ties the tween's life to it.
  Tween value2 = Linear(1.f, 1.f).SetTarget(obj).OnComplete([&] { ++callbacks; });
  Tween shake = DOShakePosition(obj->transform(), 1.f, 2.f);
  Run(0.25f);
  // Updates before the destruction are legitimate, so counting restarts here. From Destroy on
  // nothing may fire, not even in the first frame, while the object still exists.
  callbacks = 0;
  Destroy(obj);
  Run(0.25f);  // freed at the end of the first of these frames
  Run(2.f);
  move.Kill(true);  // must not touch the freed transform
  EXPECT_EQ(callbacks, 0);
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(value2.IsActive());
  EXPECT_FALSE(shake.IsActive());

  GameObject* other = CreateObject("other");
  DOScale(other->transform(), 2.f, 1.f);
  DOLocalMove(other->transform(), {1, 1, 1}, 1.f);
  // Both tweens were made from the transform, yet they are found through its GameObject; the
  // result is the number killed.
  EXPECT_EQ(Tweens::KillTweensOf(other), 2);
}

TEST_F(TweenTest, UnscaledTweensIgnoreTimeScale) {
  float scaled = 0.f;
  Tween a = Linear(1.f, 1.f);
  // Keeps the default OutQuad ease, which is why half a second gives 0.75 here and not 0.5.
  Tween b = DOFloat([&] { return scaled; }, [&](float v) { scaled = v; }, 1.f, 1.f).SetUpdate(true);
  Time::timeScale = 0.f;
  Run(0.5f);
  EXPECT_FLOAT_EQ(value, 0.f);
  EXPECT_FLOAT_EQ(scaled, 0.75f);
  Run(0.5f);
  EXPECT_FLOAT_EQ(scaled, 1.f);
  EXPECT_TRUE(a.IsActive());
  Time::timeScale = 0.5f;
  Run(1.f);
  EXPECT_FLOAT_EQ(value, 0.5f);
}

TEST_F(TweenTest, SequencePlacesTweensCallbacksAndIntervals) {
  float a = 0.f, b = 0.f, c = 0.f, d = 0.f;
  // Capturing v by reference binds the lambdas to the caller's variable, not to the parameter, so
  // they stay valid after lin returns.
  auto lin = [](float& v, float to, float dur) {
    return DOFloat([&v] { return v; }, [&v](float x) { v = x; }, to, dur).SetEase(Ease::Linear);
  };
  std::vector<float> calls;
  int completes = 0;
  Sequence s;
  // Resulting timeline: a 0 to 1 s, b 0 to 0.5, d 0.25 to 0.75, the gap 1 to 1.5, the callback at
  // 1.5 and c 1.5 to 2.5. Join starts with the previous part, and Insert takes an absolute time
  // without moving the end. Since a is 1 when c begins, c runs from 10 to 20.
  s.Append(lin(a, 1.f, 1.f))
      .Join(lin(b, 1.f, 0.5f))
      .AppendInterval(0.5f)
      .AppendCallback([&] { calls.push_back(Time::time); })
      // c starts from whatever a left: its start is read when it begins, not when built.
      .Append(DOFloat([&] { return a * 10.f; }, [&](float x) { c = x; }, 20.f, 1.f).SetEase(Ease::Linear))
      .Insert(0.25f, lin(d, 1.f, 0.5f))
      .OnComplete([&] { ++completes; });
  EXPECT_FLOAT_EQ(s.Duration(), 2.5f);
  EXPECT_EQ(Tweens::ActiveCount(), 1);  // the parts play inside the sequence

  Run(0.5f);
  EXPECT_FLOAT_EQ(a, 0.5f);
  EXPECT_FLOAT_EQ(b, 1.f);
  EXPECT_FLOAT_EQ(d, 0.5f);
  Run(1.f);
  EXPECT_FLOAT_EQ(a, 1.f);
  EXPECT_FLOAT_EQ(c, 10.f);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FLOAT_EQ(calls[0], 1.5f);
  Run(0.5f);
  EXPECT_FLOAT_EQ(c, 15.f);
  Run(1.f);
  EXPECT_FLOAT_EQ(c, 20.f);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, FinishedPartOfASequenceLeavesTheValueToLaterParts) {
  GameObject* o = CreateObject("slider");
  int firstUpdates = 0;
  Sequence s;
  // Placed out of order on purpose: the part that finishes first comes last in the list.
  s.Insert(1.f, DOMove(o->transform(), {2, 0, 0}, 1.f).SetEase(Ease::Linear))
      .Insert(0.f, DOMove(o->transform(), {1, 0, 0}, 1.f).SetEase(Ease::Linear).OnUpdate([&] { ++firstUpdates; }));
  // Halfway through the second move, x is 1.5 only if that move started from 1, where the first
  // ended. If the finished part kept writing its end value, being last in the list, it would pull
  // x back to 1.
  Run(1.5f);
  EXPECT_NEAR(o->transform().position().x, 1.5f, 1e-5f);
  EXPECT_EQ(firstUpdates, 8);  // its own eight frames, none after it finished
  Run(0.5f);
  EXPECT_EQ(o->transform().position(), glm::vec3(2, 0, 0));
}

TEST_F(TweenTest, RestartingSequenceReplaysCallbacksEachLoop) {
  int calls = 0;
  Sequence s;
  // Each loop lasts 1 s, with the callback at its middle. At 1.25 s the tween is halfway again and
  // value is 0.5; had the second loop read its start afresh, it would run from 1 to 1.
  s.Append(Linear(1.f, 0.5f)).AppendCallback([&] { ++calls; }).AppendInterval(0.5f).SetLoops(3);
  Run(0.75f);
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(value, 1.f);
  Run(0.5f);
  EXPECT_FLOAT_EQ(value, 0.5f);  // second loop: back from the start
  Run(2.f);
  EXPECT_EQ(calls, 3);
}

TEST_F(TweenTest, RotationsTakeTheShortWay) {
  GameObject* q = CreateObject("q");
  GameObject* e = CreateObject("e");
  q->transform().SetRotation(EulerToQuat({0, 10, 0}));
  e->transform().SetEulerAngles({0, 10, 0});
  DORotateQuaternion(q->transform(), EulerToQuat({0, 350, 0}), 1.f).SetEase(Ease::Linear);
  DORotate(e->transform(), {0, 350, 0}, 1.f).SetEase(Ease::Linear);
  Run(0.5f);
  for (GameObject* o : {q, e}) {
    glm::vec3 fwd = o->transform().forward();
    EXPECT_NEAR(fwd.z, 1.f, 1e-4f) << o->name;  // through 0, not 180
  }
  Run(0.5f);
  // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
  EXPECT_NEAR(std::fabs(glm::dot(q->transform().rotation(), EulerToQuat({0, 350, 0}))), 1.f, 1e-5f);
}

TEST_F(TweenTest, JumpHopsAndLands) {
  GameObject* o = CreateObject("hopper");
  // Two hops of height 2 share one second, so each takes 0.5 s and peaks at its middle, while x
  // advances evenly by 4.
  DOJump(o->transform(), {4, 0, 0}, 2.f, 2, 1.f).SetEase(Ease::Linear);
  Run(0.25f);  // top of the first hop
  EXPECT_NEAR(o->transform().position().y, 2.f, 1e-4f);
  EXPECT_NEAR(o->transform().position().x, 1.f, 1e-4f);
  Run(0.25f);  // between hops
  EXPECT_NEAR(o->transform().position().y, 0.f, 1e-4f);
  Run(0.5f);
  EXPECT_EQ(o->transform().position(), glm::vec3(4, 0, 0));
}

TEST_F(TweenTest, ShakesAndPunchesStayBoundedAndReturnToStart) {
  GameObject* o = CreateObject("shaken");
  const glm::vec3 home{1, 2, 3};
  o->transform().SetLocalPosition(home);
  float maxOffset = 0.f;
  bool moved = false;
  DOShakePosition(o->transform(), 1.f, 0.5f, 10, 90.f, false, true).OnUpdate([&] {
    float off = glm::length(o->transform().localPosition() - home);
    maxOffset = std::max(maxOffset, off);
    moved |= off > 0.01f;
  });
  Run(1.f);
  EXPECT_TRUE(moved);
  // The strength limits each axis separately, so the offset can be as long as the diagonal, about
  // 0.866. The moved flag keeps a shake that does nothing from passing this check.
  EXPECT_LE(maxOffset, 0.5f * std::sqrt(3.f) + 1e-4f);
  EXPECT_EQ(o->transform().localPosition(), home);

  glm::vec2 anchor{10.f, 20.f};
  bool whole = true;
  DOShakeAnchorPos([&] { return anchor; }, [&](glm::vec2 v) {
    anchor = v;
    whole &= v.x == std::round(v.x) && v.y == std::round(v.y);
  }, 0.5f, 30.f, 10, 90.f, true);
  Run(0.5f);
  EXPECT_TRUE(whole);
  EXPECT_EQ(anchor, glm::vec2(10.f, 20.f));

  float peak = 0.f;
  // Four swings and the settle make five equal legs of one frame each.
  DOPunchScale(o->transform(), {0.5f, 0.5f, 0.5f}, 5 * kDt, 6, 1.f).SetEase(Ease::Linear).OnUpdate([&] {
    peak = std::max(peak, o->transform().localScale().x);
  });
  Run(5 * kDt);
  EXPECT_NEAR(peak, 1.5f, 1e-4f);  // reached 1 + punch at the first swing
  EXPECT_EQ(o->transform().localScale(), glm::vec3(1.f));
}

TEST_F(TweenTest, IntegerTweenRoundsHalfToEven) {
  int coins = 0;
  std::vector<int> seen;
  DOInt([&] { return coins; }, [&](int v) {
    coins = v;
    seen.push_back(v);
  }, 4, 1.f).SetEase(Ease::Linear);
  // Eight frames, each adding 0.5. Rounding halves up would give 1 for 0.5 and 3 for 2.5.
  Run(1.f);
  // At 1/8 steps: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 3.5 -> 4.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 2, 2, 3, 4, 4}));
  EXPECT_EQ(coins, 4);
}

}  // namespace

namespace {

TEST_F(TweenTest, CallbacksMayStartAndKillTweensDuringTheStep) {
  int chained = 0;
  Linear(1.f, 0.25f).OnComplete([&] {
    // A finished tween starts the next one and clears the others, mid-step.
    DelayedCall(0.25f, [&] { ++chained; });
    Tweens::KillAll();
  });
  Tween other = Linear(5.f, 10.f);
  // Extra tweens, so that KillAll has many entries to drop while the step is still going through
  // them.
  for (int i = 0; i < 20; ++i) Linear(1.f, 10.f);
  Run(0.25f);
  EXPECT_FALSE(other.IsActive());
  Run(0.5f);
  EXPECT_EQ(chained, 0);  // the delayed call was made before KillAll, so it was killed too
  // A call made after KillAll must still work: clearing the tweens mid-step leaves the module
  // usable.
  DelayedCall(0.25f, [&] { ++chained; });
  Run(0.5f);
  EXPECT_EQ(chained, 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

}  // namespace
