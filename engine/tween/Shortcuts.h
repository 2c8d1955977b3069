#pragma once
// Ready-made tweens. Transform tweens are bound to the transform's object and die with it.
// Getter/setter tweens drive any value (UI opacity, fill, anchored position, material colour...);
// bind them to their owner with SetTarget so they stop when it is destroyed.
#include <functional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/tween/Tween.h"

namespace rb {

class Transform;

enum class RotateMode {
  Fast,           // each angle the short way round (never more than 180 degrees)
  FastBeyond360,  // the angles exactly as given, so 720 spins twice
};

// Transform.
Tween DOMove(Transform& t, const glm::vec3& to, float duration);
Tween DOLocalMove(Transform& t, const glm::vec3& to, float duration);
Tween DOMoveX(Transform& t, float to, float duration);
Tween DOMoveY(Transform& t, float to, float duration);
Tween DOLocalMoveY(Transform& t, float to, float duration);
Tween DORotate(Transform& t, const glm::vec3& toEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween DOLocalRotate(Transform& t, const glm::vec3& toEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween DORotateQuaternion(Transform& t, const glm::quat& to, float duration);       // shortest way
Tween DOLocalRotateQuaternion(Transform& t, const glm::quat& to, float duration);  // shortest way
Tween DOScale(Transform& t, const glm::vec3& to, float duration);
Tween DOScale(Transform& t, float to, float duration);
// Jumps to endPos (world) in numJumps hops of height jumpPower above the straight line.
Tween DOJump(Transform& t, const glm::vec3& endPos, float jumpPower, int numJumps, float duration);
Tween DOLocalJump(Transform& t, const glm::vec3& endPos, float jumpPower, int numJumps, float duration);

// Shakes: random offsets around the start (local position, or local rotation in degrees),
// vibrato changes of direction per second, each turning up to randomness degrees away from
// straight back; snapping rounds to whole units; fadeOut shrinks the shake towards the end.
// The value is back at its start when the shake ends.
Tween DOShakePosition(Transform& t, float duration, const glm::vec3& strength, int vibrato = 10,
                      float randomness = 90.f, bool snapping = false, bool fadeOut = true);
Tween DOShakePosition(Transform& t, float duration, float strength = 1.f, int vibrato = 10,
                      float randomness = 90.f, bool snapping = false, bool fadeOut = true);
Tween DOShakeRotation(Transform& t, float duration, const glm::vec3& strength, int vibrato = 10,
                      float randomness = 90.f, bool fadeOut = true);
Tween DOShakeRotation(Transform& t, float duration, float strength = 90.f, int vibrato = 10,
                      float randomness = 90.f, bool fadeOut = true);
Tween DOShakeScale(Transform& t, float duration, float strength = 1.f, int vibrato = 10, float randomness = 90.f,
                   bool fadeOut = true);

// Punches: out to start + punch, swinging back through the start vibrato times a second with
// elasticity (0..1) of the swing, settling at the start.
Tween DOPunchPosition(Transform& t, const glm::vec3& punch, float duration, int vibrato = 10,
                      float elasticity = 1.f);
Tween DOPunchScale(Transform& t, const glm::vec3& punch, float duration, int vibrato = 10, float elasticity = 1.f);
Tween DOPunchRotation(Transform& t, const glm::vec3& punch, float duration, int vibrato = 10,
                      float elasticity = 1.f);
// A pulse: scale to start * factor and back, once (loop it for a heartbeat).
Tween DOPulseScale(Transform& t, float factor, float duration);

// Any value through a getter and a setter. The start is read when the tween starts.
Tween DOFloat(std::function<float()> getter, std::function<void(float)> setter, float to, float duration);
// Integers are rounded half to even on the way.
Tween DOInt(std::function<int()> getter, std::function<void(int)> setter, int to, float duration);
Tween DOVector2(std::function<glm::vec2()> getter, std::function<void(glm::vec2)> setter, glm::vec2 to,
                float duration);
Tween DOVector3(std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter, glm::vec3 to,
                float duration);
Tween DOVector4(std::function<glm::vec4()> getter, std::function<void(glm::vec4)> setter, glm::vec4 to,
                float duration);
// Overloads by value type, for generic callers.
inline Tween DOVector(std::function<glm::vec2()> g, std::function<void(glm::vec2)> s, glm::vec2 to, float d) {
  return DOVector2(std::move(g), std::move(s), to, d);
}
inline Tween DOVector(std::function<glm::vec3()> g, std::function<void(glm::vec3)> s, glm::vec3 to, float d) {
  return DOVector3(std::move(g), std::move(s), to, d);
}
inline Tween DOVector(std::function<glm::vec4()> g, std::function<void(glm::vec4)> s, glm::vec4 to, float d) {
  return DOVector4(std::move(g), std::move(s), to, d);
}

// UI and material helpers on getters and setters: opacity (alpha) and fill are floats, a colour
// is a vec4, an anchored position is a vec2.
inline Tween DOFade(std::function<float()> g, std::function<void(float)> s, float to, float d) {
  return DOFloat(std::move(g), std::move(s), to, d);
}
inline Tween DOFillAmount(std::function<float()> g, std::function<void(float)> s, float to, float d) {
  return DOFloat(std::move(g), std::move(s), glm::clamp(to, 0.f, 1.f), d);
}
inline Tween DOColor(std::function<glm::vec4()> g, std::function<void(glm::vec4)> s, glm::vec4 to, float d) {
  return DOVector4(std::move(g), std::move(s), to, d);
}
inline Tween DOAnchorPos(std::function<glm::vec2()> g, std::function<void(glm::vec2)> s, glm::vec2 to, float d) {
  return DOVector2(std::move(g), std::move(s), to, d);
}
Tween DOShakeVector2(std::function<glm::vec2()> getter, std::function<void(glm::vec2)> setter, float duration,
                     glm::vec2 strength, int vibrato = 10, float randomness = 90.f, bool snapping = false,
                     bool fadeOut = true);
inline Tween DOShakeAnchorPos(std::function<glm::vec2()> g, std::function<void(glm::vec2)> s, float duration,
                              float strength = 100.f, int vibrato = 10, float randomness = 90.f,
                              bool snapping = false, bool fadeOut = true) {
  return DOShakeVector2(std::move(g), std::move(s), duration, glm::vec2(strength), vibrato, randomness, snapping,
                        fadeOut);
}
Tween DOPunchVector2(std::function<glm::vec2()> getter, std::function<void(glm::vec2)> setter, glm::vec2 punch,
                     float duration, int vibrato = 10, float elasticity = 1.f);
// Calls fn after seconds of game time (unscaled with SetUpdate(true)); a tween, so it can be
// bound, killed and sequenced like any other.
Tween DelayedCall(float seconds, std::function<void()> fn);

}  // namespace rb
