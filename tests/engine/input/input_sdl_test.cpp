/*
 * Passes hand-filled SDL events through TranslateSdlEvent and checks the engine events it appends.
 * One vector collects them throughout, so each size check counts everything translated so far and
 * each new event is read at the next index.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/SdlInput.h"

using namespace rb;

namespace {

TEST(SdlInputTest, TranslatesPointerTouchKeyAndDropsSynthesisedMouse) {
  std::vector<InputEvent> out;
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 10;
  e.button.y = 20;
  EXPECT_TRUE(TranslateSdlEvent(e, 800, 600, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, InputEvent::Type::PointerDown);
  // SDL numbers the right button 3, while the engine's id for it is 1.
  EXPECT_EQ(out[0].id, 1);
  EXPECT_EQ(out[0].position, glm::vec2(10, 20));

  e.button.which = SDL_TOUCH_MOUSEID;  // SDL's copy of a finger
  // The result is still true although nothing is appended, so it does not tell whether the vector
  // grew.
  EXPECT_TRUE(TranslateSdlEvent(e, 800, 600, out));
  EXPECT_EQ(out.size(), 1u);

  e = SDL_Event{};
  e.type = SDL_FINGERMOTION;
  e.tfinger.fingerId = 0;
  e.tfinger.x = 0.5f;
  e.tfinger.y = 0.25f;
  TranslateSdlEvent(e, 800, 600, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].type, InputEvent::Type::TouchMove);
  // Finger coordinates are fractions of the window: 0.5 of 800 is 400 and 0.25 of 600 is 150.
  EXPECT_EQ(out[1].position, glm::vec2(400, 150));
  EXPECT_NE(out[1].id, 0);  // never collides with the mouse touch

  e = SDL_Event{};
  e.type = SDL_KEYUP;
  e.key.keysym.sym = SDLK_q;
  TranslateSdlEvent(e, 800, 600, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[2].type, InputEvent::Type::KeyUp);
  EXPECT_EQ(out[2].key, Key::Q);
  EXPECT_EQ(KeyFromSdl(SDLK_7), Key::Num7);
  EXPECT_EQ(KeyFromSdl(SDLK_F12), Key::F12);

  // Back, from the phone's back key or the mouse's back button, arrives as Escape.
  EXPECT_EQ(KeyFromSdl(SDLK_AC_BACK), Key::Escape);
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_X1;
  TranslateSdlEvent(e, 800, 600, out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[3].type, InputEvent::Type::KeyDown);
  EXPECT_EQ(out[3].key, Key::Escape);

  e = SDL_Event{};
  e.type = SDL_WINDOWEVENT;
  EXPECT_FALSE(TranslateSdlEvent(e, 800, 600, out));
}

}  // namespace
