#pragma once
// Turns SDL events into InputEvents for Input::QueueEvent (the window's event pump calls this).
// Mouse events that SDL synthesises from touches are dropped, so a finger is one touch, not two.
#include <vector>

#include "engine/input/InputEvent.h"

union SDL_Event;

namespace rb {

// Appends the input events for one SDL event; returns whether it was an input event.
// Finger positions arrive normalised and are scaled to the drawable size given.
bool TranslateSdlEvent(const SDL_Event& e, int drawableWidth, int drawableHeight, std::vector<InputEvent>& out);
// Our key for an SDL keycode (Key::Unknown for keys the game does not use).
Key KeyFromSdl(int sdlKeycode);

}  // namespace rb
