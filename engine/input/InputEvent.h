#pragma once
// Raw input as the platform layer (or a script) delivers it, before it becomes touches.
// Positions are in screen pixels with the origin at the top left.
#include <glm/glm.hpp>

namespace rb {

enum class Key {
  Unknown = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Enter, Escape, Tab, Backspace, LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
  Left, Right, Up, Down,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  BackQuote,  // the ` key left of 1
  Count
};

struct InputEvent {
  enum class Type { PointerDown, PointerUp, PointerMove, TouchDown, TouchUp, TouchMove, KeyDown, KeyUp, Wheel };
  Type type = Type::PointerMove;
  int id = 0;            // finger id for touches; mouse button (0 left, 1 right, 2 middle) for pointers
  glm::vec2 position{};  // pixels, top-left origin
  Key key = Key::Unknown;
  glm::vec2 wheel{};
};

}  // namespace rb
