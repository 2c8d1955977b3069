/*
 * Builds ready-made tweens that move, turn, scale, shake or punch a transform, or drive a value
 * through a getter and setter. Each one ends up as a registered FnTween made of two closures: a
 * capture step that records the start and an apply step that writes the value for the current
 * fraction. The closures share the start through a shared_ptr, so capture must have run before
 * apply gives meaningful results. Shakes and punches also build a list of offsets during capture,
 * which apply then walks. Transform tweens hold a raw pointer and are bound to their object with
 * SetTarget; getter and setter tweens are left for the caller to bind.
 */
#include "engine/tween/Shortcuts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenCore.h"

namespace rb {
namespace {

using detail::FnTween;

// Builds and registers a tween from a start-reading function and an apply-the-fraction function.
Tween Make(float duration, std::function<void()> capture, std::function<void(float, float)> apply) {
  auto c = std::make_shared<FnTween>();
  // A negative duration becomes zero here, so the functions below pass theirs on unchecked.
  c->duration = std::max(0.f, duration);
  c->capture = std::move(capture);
  c->apply = std::move(apply);
  // Registration comes before the caller chains SetEase or SetTarget. That works because the
  // returned handle shares this same core, so later settings reach the registered tween.
  detail::Register(c);
  return Tween(c);
}

// Interpolates from the captured start to a fixed end. An empty getter starts from a zero value
// and an empty setter makes the tween write nothing.
template <class V>
Tween MakeValue(std::function<V()> get, std::function<void(V)> set, V to, float duration) {
  // Both closures are copied into std::function objects, so the start lives on the heap where
  // capture can write it and apply can read it.
  auto from = std::make_shared<V>();
  return Make(
      duration, [get, from] { *from = get ? get() : V(); },
      [set, from, to](float e, float) {
        // The fraction is not clamped, which lets Back and Elastic pass the end: from 0 to 10 with
        // e at 1.1 writes 11.
        if (set) set(*from + (to - *from) * e);
      });
}

// Offsets visited in equal steps from zero and back to zero; the eased fraction walks the path.
struct Path {
  std::vector<glm::vec3> points;
  glm::vec3 At(float f) const {
    // With fewer than two points there is no segment to walk, and size() - 2 below would wrap
    // around for an unsigned size.
    if (points.size() < 2) return glm::vec3(0.f);
    // Clamping means an overshooting ease rests at an end of the path instead of leaving it. With
    // 7 points, f = 0.25 gives x = 1.5, halfway between points 1 and 2.
    float x = std::clamp(f, 0.f, 1.f) * static_cast<float>(points.size() - 1);
    // At f = 1 with 7 points x is 6, so the index is held at 5 and the mix weight becomes 1, which
    // lands on the last point without reading past it.
    std::size_t i = std::min(static_cast<std::size_t>(x), points.size() - 2);
    return glm::mix(points[i], points[i + 1], x - static_cast<float>(i));
  }
};

// Turns a rate per second into a number of swings: 10 over 0.5 s gives 5. The minimum of 2 covers
// very short, zero or negative durations and keeps the divisions by n valid.
int Steps(int vibrato, float duration) { return std::max(2, static_cast<int>(std::lround(vibrato * duration))); }

// A shake path: each step turns back on itself, deviating up to randomness degrees.
Path ShakePath(float duration, glm::vec3 strength, int vibrato, float randomness, bool fadeOut, bool flat) {
  const int n = Steps(vibrato, duration);
  randomness = std::clamp(randomness, 0.f, 180.f);
  Path p;
  p.points.push_back(glm::vec3(0.f));
  glm::vec3 dir;
  // A flat shake picks its first direction in the XY plane, so none of its length is lost in a z
  // that a 2D caller drops.
  if (flat) {
    float a = Random::Range(0.f, 360.f) * kDeg2Rad;
    dir = {std::cos(a), std::sin(a), 0.f};
  } else {
    dir = Random::OnUnitSphere();
  }
  for (int i = 0; i < n; ++i) {
    if (i > 0) {
      glm::vec3 back = -dir;
      // With randomness 0 the direction simply alternates between two opposite points; at 90 it
      // can turn up to a right angle away from straight back.
      float dev = Random::Range(-randomness, randomness) * kDeg2Rad;
      glm::vec3 axis;
      if (flat) {
        axis = {0.f, 0.f, 1.f};
      } else {
        // An axis perpendicular to back makes the turn exactly dev degrees. If the random vector
        // is nearly parallel to back the cross product is close to zero and cannot be normalized,
        // so a fixed vector is used instead.
        axis = glm::cross(back, Random::OnUnitSphere());
        if (glm::dot(axis, axis) < 1e-8f) axis = glm::cross(back, glm::vec3(0.f, 1.f, 0.01f));
        axis = glm::normalize(axis);
      }
      dir = glm::normalize(glm::angleAxis(dev, axis) * back);
    }
    // With 5 steps the fades are 1, 0.8, 0.6, 0.4 and 0.2, so the first swing has full strength.
    float fade = fadeOut ? 1.f - static_cast<float>(i) / static_cast<float>(n) : 1.f;
    // The product is per axis, so a zero component in strength keeps that axis still.
    p.points.push_back(dir * strength * fade);
  }
  // The closing zero brings the value back to its start even when fadeOut is off.
  p.points.push_back(glm::vec3(0.f));
  return p;
}

// Swings along one line, alternating between the punch side and the opposite side while shrinking
// evenly. Unlike a shake it uses no random numbers, so equal arguments give equal paths.
Path PunchPath(glm::vec3 punch, float duration, int vibrato, float elasticity) {
  const int n = Steps(vibrato, duration);
  elasticity = std::clamp(elasticity, 0.f, 1.f);
  Path p;
  p.points.push_back(glm::vec3(0.f));
  for (int i = 0; i < n; ++i) {
    float fade = 1.f - static_cast<float>(i) / static_cast<float>(n);
    // With 5 steps and elasticity 0.5 the factors are 1, -0.4, 0.6, -0.2 and 0.2. Elasticity
    // scales only the backward swings; at 0 the path returns to the start but does not cross it.
    p.points.push_back(punch * fade * (i % 2 == 0 ? 1.f : -elasticity));
  }
  p.points.push_back(glm::vec3(0.f));
  return p;
}

// Applied to the offset and not to the sum, so a start of 0.3 with an offset of 1.6 gives 2.3, and
// the start's own fraction survives.
glm::vec3 Snap(glm::vec3 v, bool snapping) { return snapping ? glm::round(v) : v; }

// Reduces an angle difference to the range -180 to 180: 350 becomes -10 and -270 becomes 90.
// Exactly 180 or -180 keeps its sign.
float ShortAngle(float d) {
  d = std::fmod(d, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d < -180.f) d += 360.f;
  return d;
}

// Interpolates each Euler angle separately, in local or world space, with the difference fixed at
// capture.
Tween Rotate(Transform& t, const glm::vec3& to, float duration, RotateMode mode, bool local) {
  Transform* tr = &t;
  auto from = std::make_shared<glm::vec3>();
  auto delta = std::make_shared<glm::vec3>();
  return Make(
             duration,
             [tr, from, delta, to, mode, local] {
               *from = local ? tr->localEulerAngles() : tr->eulerAngles();
               glm::vec3 d = to - *from;
               // Going from 350 to 10, Fast turns by 20 and finishes at 370, the same orientation
               // as 10. From 0 to 720 it does not turn at all, which is why full spins need
               // FastBeyond360.
               if (mode == RotateMode::Fast) d = {ShortAngle(d.x), ShortAngle(d.y), ShortAngle(d.z)};
               *delta = d;
             },
             [tr, from, delta, local](float e, float) {
               glm::vec3 v = *from + *delta * e;
               if (local)
                 tr->SetLocalEulerAngles(v);
               else
                 tr->SetEulerAngles(v);
             })
      .SetTarget(t);
}

// Interpolates the orientation as a whole instead of by angle. The target is normalized before the
// slerp, so it need not have unit length.
Tween RotateQ(Transform& t, const glm::quat& to, float duration, bool local) {
  Transform* tr = &t;
  auto from = std::make_shared<glm::quat>();
  return Make(
             duration, [tr, from, local] { *from = local ? tr->localRotation() : tr->rotation(); },
             [tr, from, to, local](float e, float) {
               // glm::slerp takes the shorter arc (it flips the target when the dot is negative).
               glm::quat q = glm::normalize(glm::slerp(*from, glm::normalize(to), e));
               if (local)
                 tr->SetLocalRotation(q);
               else
                 tr->SetRotation(q);
             })
      .SetTarget(t);
}

// Easing shapes the travel towards the end point, while the hops follow the raw time fraction and
// so stay equally long under any ease.
Tween Jump(Transform& t, const glm::vec3& end, float power, int jumps, float duration, bool local) {
  Transform* tr = &t;
  auto from = std::make_shared<glm::vec3>();
  jumps = std::max(1, jumps);
  return Make(
             duration, [tr, from, local] { *from = local ? tr->localPosition() : tr->position(); },
             [tr, from, end, power, jumps, local](float e, float raw) {
               glm::vec3 p = glm::mix(*from, end, e);
               // Each hop is a parabola over an equal share of the time: up then down.
               float f = raw * static_cast<float>(jumps);
               // Keeps only the position within the current hop. With 2 jumps, raw 0.25 gives 0.5,
               // the top of the first hop, and raw 0.5 gives 0, the landing between hops.
               f -= std::floor(f);
               if (raw >= 1.f) f = 0.f;
               // The factor 4 makes the peak equal power, since f * (1 - f) is 0.25 at the middle.
               p.y += power * 4.f * f * (1.f - f);
               if (local)
                 tr->SetLocalPosition(p);
               else
                 tr->SetPosition(p);
             })
      .SetTarget(t);
}

// Walks a path of offsets added to a vec3 start value.
Tween Offsets(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, float duration,
              std::function<Path()> makePath, bool snapping = false) {
  // The path is made in capture together with the start, so a shake draws its random directions
  // when it begins, not when it is created. Both get and set are called without a check and must
  // not be empty.
  auto from = std::make_shared<glm::vec3>();
  auto path = std::make_shared<Path>();
  return Make(
      duration,
      [get, from, path, makePath] {
        *from = get();
        *path = makePath();
      },
      [set, from, path, snapping](float e, float) { set(*from + Snap(path->At(e), snapping)); });
}

// Multiplying the offset on the right of the start rotation applies it about the object's own
// axes. A zero offset leaves the start rotation unchanged.
Tween RotationOffsets(Transform& t, float duration, std::function<Path()> makePath) {
  Transform* tr = &t;
  auto from = std::make_shared<glm::quat>();
  auto path = std::make_shared<Path>();
  return Make(
             duration,
             [tr, from, path, makePath] {
               *from = tr->localRotation();
               *path = makePath();
             },
             [tr, from, path](float e, float) { tr->SetLocalRotation(*from * EulerToQuat(path->At(e))); })
      .SetTarget(t);
}

}  // namespace

Tween DOMove(Transform& t, const glm::vec3& to, float duration) {
  Transform* tr = &t;
  return MakeValue<glm::vec3>([tr] { return tr->position(); }, [tr](glm::vec3 v) { tr->SetPosition(v); }, to,
                              duration)
      .SetTarget(t);
}
Tween DOLocalMove(Transform& t, const glm::vec3& to, float duration) {
  Transform* tr = &t;
  return MakeValue<glm::vec3>([tr] { return tr->localPosition(); },
                              [tr](glm::vec3 v) { tr->SetLocalPosition(v); }, to, duration)
      .SetTarget(t);
}
Tween DOMoveX(Transform& t, float to, float duration) {
  Transform* tr = &t;
  return MakeValue<float>([tr] { return tr->position().x; },
                          [tr](float x) {
                            // Reads the position again on each step and replaces only x, so y and
                            // z stay free for other tweens or code to change meanwhile.
                            glm::vec3 p = tr->position();
                            p.x = x;
                            tr->SetPosition(p);
                          },
                          to, duration)
      .SetTarget(t);
}
Tween DOMoveY(Transform& t, float to, float duration) {
  Transform* tr = &t;
  return MakeValue<float>([tr] { return tr->position().y; },
                          [tr](float y) {
                            glm::vec3 p = tr->position();
                            p.y = y;
                            tr->SetPosition(p);
                          },
                          to, duration)
      .SetTarget(t);
}
Tween DOLocalMoveY(Transform& t, float to, float duration) {
  Transform* tr = &t;
  return MakeValue<float>([tr] { return tr->localPosition().y; },
                          [tr](float y) {
                            glm::vec3 p = tr->localPosition();
                            p.y = y;
                            tr->SetLocalPosition(p);
                          },
                          to, duration)
      .SetTarget(t);
}
Tween DORotate(Transform& t, const glm::vec3& to, float duration, RotateMode mode) {
  return Rotate(t, to, duration, mode, false);
}
Tween DOLocalRotate(Transform& t, const glm::vec3& to, float duration, RotateMode mode) {
  return Rotate(t, to, duration, mode, true);
}
Tween DORotateQuaternion(Transform& t, const glm::quat& to, float duration) { return RotateQ(t, to, duration, false); }
Tween DOLocalRotateQuaternion(Transform& t, const glm::quat& to, float duration) {
  return RotateQ(t, to, duration, true);
}
Tween DOScale(Transform& t, const glm::vec3& to, float duration) {
  Transform* tr = &t;
  return MakeValue<glm::vec3>([tr] { return tr->localScale(); }, [tr](glm::vec3 v) { tr->SetLocalScale(v); }, to,
                              duration)
      .SetTarget(t);
}
Tween DOScale(Transform& t, float to, float duration) { return DOScale(t, glm::vec3(to), duration); }
Tween DOJump(Transform& t, const glm::vec3& endPos, float jumpPower, int numJumps, float duration) {
  return Jump(t, endPos, jumpPower, numJumps, duration, false);
}
Tween DOLocalJump(Transform& t, const glm::vec3& endPos, float jumpPower, int numJumps, float duration) {
  return Jump(t, endPos, jumpPower, numJumps, duration, true);
}

// Shakes the local position, so a moving parent still carries the object along. The path closure
// copies strength, because it runs after this call has returned.
Tween DOShakePosition(Transform& t, float duration, const glm::vec3& strength, int vibrato, float randomness,
                      bool snapping, bool fadeOut) {
  Transform* tr = &t;
  return Offsets([tr] { return tr->localPosition(); },
                 [tr](glm::vec3 v) { tr->SetLocalPosition(v); }, duration,
                 [=] { return ShakePath(duration, strength, vibrato, randomness, fadeOut, false); }, snapping)
      .SetTarget(t);
}
Tween DOShakePosition(Transform& t, float duration, float strength, int vibrato, float randomness, bool snapping,
                      bool fadeOut) {
  return DOShakePosition(t, duration, glm::vec3(strength), vibrato, randomness, snapping, fadeOut);
}
Tween DOShakeRotation(Transform& t, float duration, const glm::vec3& strength, int vibrato, float randomness,
                      bool fadeOut) {
  return RotationOffsets(t, duration,
                         [=] { return ShakePath(duration, strength, vibrato, randomness, fadeOut, false); });
}
Tween DOShakeRotation(Transform& t, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
  return DOShakeRotation(t, duration, glm::vec3(strength), vibrato, randomness, fadeOut);
}
// One strength serves all three axes, but the random directions differ per axis, so the scale does
// not stay uniform during the shake.
Tween DOShakeScale(Transform& t, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
  Transform* tr = &t;
  return Offsets([tr] { return tr->localScale(); }, [tr](glm::vec3 v) { tr->SetLocalScale(v); }, duration,
                 [=] { return ShakePath(duration, glm::vec3(strength), vibrato, randomness, fadeOut, false); })
      .SetTarget(t);
}

Tween DOPunchPosition(Transform& t, const glm::vec3& punch, float duration, int vibrato, float elasticity) {
  Transform* tr = &t;
  return Offsets([tr] { return tr->localPosition(); }, [tr](glm::vec3 v) { tr->SetLocalPosition(v); }, duration,
                 [=] { return PunchPath(punch, duration, vibrato, elasticity); })
      .SetTarget(t);
}
Tween DOPunchScale(Transform& t, const glm::vec3& punch, float duration, int vibrato, float elasticity) {
  Transform* tr = &t;
  return Offsets([tr] { return tr->localScale(); }, [tr](glm::vec3 v) { tr->SetLocalScale(v); }, duration,
                 [=] { return PunchPath(punch, duration, vibrato, elasticity); })
      .SetTarget(t);
}
Tween DOPunchRotation(Transform& t, const glm::vec3& punch, float duration, int vibrato, float elasticity) {
  return RotationOffsets(t, duration, [=] { return PunchPath(punch, duration, vibrato, elasticity); });
}
Tween DOPulseScale(Transform& t, float factor, float duration) {
  Transform* tr = &t;
  auto from = std::make_shared<glm::vec3>();
  return Make(
             duration, [tr, from] { *from = tr->localScale(); },
             [tr, from, factor](float e, float) {
               // Up in the first half, back down in the second, the ease shaping each half.
               float k = e <= 0.5f ? e * 2.f : (1.f - e) * 2.f;
               // With factor 1.2 and e at 0.25, k is 0.5 and the scale is 1.1 times the start. At
               // e = 0.5 it reaches the full factor.
               tr->SetLocalScale(*from * (1.f + (factor - 1.f) * k));
             })
      .SetEase(Ease::Linear)
      .SetTarget(t);
}

Tween DOFloat(std::function<float()> getter, std::function<void(float)> setter, float to, float duration) {
  return MakeValue<float>(std::move(getter), std::move(setter), to, duration);
}
// Does not use MakeValue, because the interpolated value must be rounded before it reaches the
// setter.
Tween DOInt(std::function<int()> getter, std::function<void(int)> setter, int to, float duration) {
  auto from = std::make_shared<int>(0);
  return Make(
      duration, [getter, from] { *from = getter ? getter() : 0; },
      [setter, from, to](float e, float) {
        // Working in double keeps large integers exact and avoids overflow when subtracting ints
        // far apart. From 0 to 5 at e = 0.5 the value 2.5 is written as 2.
        if (setter) setter(RoundHalfEven(static_cast<double>(*from) + (static_cast<double>(to) - *from) * e));
      });
}
Tween DOVector2(std::function<glm::vec2()> g, std::function<void(glm::vec2)> s, glm::vec2 to, float d) {
  return MakeValue<glm::vec2>(std::move(g), std::move(s), to, d);
}
Tween DOVector3(std::function<glm::vec3()> g, std::function<void(glm::vec3)> s, glm::vec3 to, float d) {
  return MakeValue<glm::vec3>(std::move(g), std::move(s), to, d);
}
Tween DOVector4(std::function<glm::vec4()> g, std::function<void(glm::vec4)> s, glm::vec4 to, float d) {
  return MakeValue<glm::vec4>(std::move(g), std::move(s), to, d);
}

// Lifts the value to a vec3 with z at 0 to reuse the shared path code, then drops z on writing. No
// target is set here, so the caller has to bind the tween.
Tween DOShakeVector2(std::function<glm::vec2()> getter, std::function<void(glm::vec2)> setter, float duration,
                     glm::vec2 strength, int vibrato, float randomness, bool snapping, bool fadeOut) {
  return Offsets([getter] { return glm::vec3(getter(), 0.f); },
                 [setter](glm::vec3 v) { setter(glm::vec2(v)); }, duration,
                 [=] { return ShakePath(duration, glm::vec3(strength, 0.f), vibrato, randomness, fadeOut, true); },
                 snapping);
}
Tween DOPunchVector2(std::function<glm::vec2()> getter, std::function<void(glm::vec2)> setter, glm::vec2 punch,
                     float duration, int vibrato, float elasticity) {
  return Offsets([getter] { return glm::vec3(getter(), 0.f); },
                 [setter](glm::vec3 v) { setter(glm::vec2(v)); }, duration,
                 [=] { return PunchPath(glm::vec3(punch, 0.f), duration, vibrato, elasticity); });
}

// The duration alone does the waiting: FnTween skips the two empty functions, and fn runs as the
// completion callback. Killing the tween without completing it therefore means fn is not called.
Tween DelayedCall(float seconds, std::function<void()> fn) {
  return Make(seconds, nullptr, nullptr).SetEase(Ease::Linear).OnComplete(std::move(fn));
}

}  // namespace rb
