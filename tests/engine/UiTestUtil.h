/*
 * Gives UI tests a fixed 1920 by 1080 screen and an engine that advances only on demand. A test
 * builds its tree with the Make helpers, queues pointer events with Press, Move and Release, then
 * calls Step, because those three only queue input and a frame has to run before anything can
 * respond to it. The screen size is global state, so it is saved before a test and put back
 * afterwards.
 */
#pragma once
// A headless engine with input and UI, plus helpers to build UI trees and drive the pointer.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace rbtest {

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    savedW_ = rb::Screen::width;
    savedH_ = rb::Screen::height;
    rb::Screen::width = 1920;
    rb::Screen::height = 1080;
    // The size is set first so that the engine and its modules start with it in place.
    engine_ = std::make_unique<rb::Engine>();
    engine_->AddModule<rb::Input>();
    ui = engine_->AddModule<rb::ui::UiSystem>();
  }
  void TearDown() override {
    // The engine goes first, while the test's screen size still stands; ui came from it and must
    // not be used after this.
    engine_.reset();
    rb::Screen::width = savedW_;
    rb::Screen::height = savedH_;
  }

  rb::GameObject* MakeCanvas(int sortingOrder = 0, const char* name = "Canvas") {
    rb::GameObject* g = rb::CreateObject(name);
    g->AddComponent<rb::ui::RectTransform>();
    g->AddComponent<rb::ui::Canvas>()->sortingOrder = sortingOrder;
    return g;
  }
  // A rectangle under parent; anchors, pivot, position and size in canvas units.
  rb::ui::RectTransform* MakeRect(const char* name, rb::GameObject* parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                                  glm::vec2 pivot, glm::vec2 pos, glm::vec2 size) {
    rb::GameObject* g = rb::CreateObject(name, &parent->transform());
    auto* rt = g->AddComponent<rb::ui::RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
  }
  rb::ui::Image* MakeImage(const char* name, rb::GameObject* parent, glm::vec2 pos, glm::vec2 size) {
    // With both anchors and the pivot at (0, 0), pos runs from the parent's minimum corner to the
    // image's minimum corner, and size is the full size.
    auto* rt = MakeRect(name, parent, {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f}, pos, size);
    return rt->gameObject().AddComponent<rb::ui::Image>();
  }

  void Touch(rb::InputEvent::Type type, glm::vec2 p, int id = 1) {
    rb::InputEvent e;
    e.type = type;
    e.id = id;
    e.position = p;
    rb::Input::QueueEvent(e);
  }
  void Press(glm::vec2 p, int id = 1) { Touch(rb::InputEvent::Type::TouchDown, p, id); }
  void Move(glm::vec2 p, int id = 1) { Touch(rb::InputEvent::Type::TouchMove, p, id); }
  void Release(glm::vec2 p, int id = 1) { Touch(rb::InputEvent::Type::TouchUp, p, id); }
  void Step(int n = 1) { engine_->RunFrames(n, 1.f / 30.f); }

  rb::Engine& engine() { return *engine_; }
  rb::ui::UiSystem* ui = nullptr;

 private:
  std::unique_ptr<rb::Engine> engine_;
  int savedW_ = 0, savedH_ = 0;
};

}  // namespace rbtest
