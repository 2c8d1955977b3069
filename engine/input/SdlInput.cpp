/*
 * Maps one SDL event at a time to at most one engine input event, appended to the caller's list.
 * The event type picks a branch that fills a local event, and a shared push at the end delivers
 * it; branches with nothing to deliver return early. Mouse buttons and keycodes go through small
 * lookup functions whose failure values (-1 and Key::Unknown) stop the event there. No state is
 * kept between calls, so pairing a press with its release is left to the receiver.
 */
#include "engine/input/SdlInput.h"

#include <SDL.h>

namespace rb {

// Letters, digits and function keys are mapped by offset, so Key must keep each of these runs
// unbroken and in SDL's order: SDLK_c is two past SDLK_a and gives Key::C.
Key KeyFromSdl(int k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN: return Key::Enter;
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_AC_BACK: return Key::Escape;  // the phone back button
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKQUOTE: return Key::BackQuote;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftCtrl;
    case SDLK_RCTRL: return Key::RightCtrl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    default: return Key::Unknown;
  }
}

static int MouseButton(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

// A true result does not promise a new entry in out: a recognised event that is dropped also
// returns true, and only unhandled types return false.
bool TranslateSdlEvent(const SDL_Event& e, int w, int h, std::vector<InputEvent>& out) {
  InputEvent ev;
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      ev.type = InputEvent::Type::PointerMove;
      ev.position = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;
      if (e.button.button == SDL_BUTTON_X1) {  // the mouse's back button is Back, like Escape
        ev.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
        ev.key = Key::Escape;
        break;
      }
      ev.id = MouseButton(e.button.button);
      if (ev.id < 0) return true;
      ev.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp;
      ev.position = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
      ev.type = InputEvent::Type::Wheel;
      ev.wheel = {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)};
      // A flipped wheel reports both axes reversed; negating restores the usual sign, so a flipped
      // y of -1 becomes 1.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) ev.wheel = -ev.wheel;
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      ev.type = e.type == SDL_FINGERDOWN ? InputEvent::Type::TouchDown
                : e.type == SDL_FINGERUP ? InputEvent::Type::TouchUp
                                         : InputEvent::Type::TouchMove;
      // Finger ids are 64-bit and arbitrary; the low bits are unique among live fingers in practice.
      ev.id = static_cast<int>(e.tfinger.fingerId & 0x3fffffff) + 1;  // never the mouse's id 0
      // A finger at x 0.25 on a surface 1080 pixels wide lands at 270.
      ev.position = {e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h)};
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
      ev.key = KeyFromSdl(e.key.keysym.sym);
      if (ev.key == Key::Unknown) return true;
      break;
    default: return false;
  }
  out.push_back(ev);
  return true;
}

}  // namespace rb
