/*
 * Gives a test an engine and renderer on a windowless GL context, with helpers to place cameras
 * and lights. A test builds its scene, calls Frame, and then samples with Px or PxAt, which read
 * the image that the latest Frame stored. The screen size is global state, so it is saved before
 * being changed and put back in TearDown.
 */
#pragma once
// A headless engine with the GL renderer on a small target, for pixel checks.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/platform/GlContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"

namespace rbtest {

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the exact value "1" skips; another value, or an unset variable, goes on to create the
    // context.
    if (const char* e = std::getenv("RUBBLE_NO_GL"); e && std::string(e) == "1") GTEST_SKIP() << "RUBBLE_NO_GL=1";
    std::string err;
    gl_ = rb::CreateHeadlessGl(&err);
    // A machine that cannot render must not pass the render tests by skipping them.
    ASSERT_TRUE(gl_) << err << " (set RUBBLE_NO_GL=1 to skip render tests deliberately)";
    savedW_ = rb::Screen::width;
    savedH_ = rb::Screen::height;
    // Set before the engine and renderer exist, so a size read during their creation is already 64
    // by 64.
    rb::Screen::width = 64;
    rb::Screen::height = 64;
    engine_ = std::make_unique<rb::Engine>();
    renderer_ = engine_->AddModule<rb::Renderer>();
    // These settings are static, so they are set again for each test and a change made by one
    // doesn't reach the next.
    rb::RenderSettings::ambientLight = glm::vec3(0.3f);
    rb::RenderSettings::shadowsEnabled = true;
  }
  void TearDown() override {
    // The engine goes first because GL objects can only be released while their context still
    // exists.
    engine_.reset();
    gl_.reset();
    rb::Screen::width = savedW_;
    rb::Screen::height = savedH_;
  }

  rb::Camera* MakeCamera(const glm::vec3& pos, const glm::vec3& lookAt, glm::vec4 bg = {0, 0, 0, 1}) {
    auto* go = rb::CreateObject("Camera");
    go->transform().SetPosition(pos);
    go->transform().LookAt(lookAt);
    auto* cam = go->AddComponent<rb::Camera>();
    cam->backgroundColor = bg;
    cam->fieldOfView = 60.f;
    return cam;
  }
  // The vector is passed as a point to look at, which equals a direction for an object standing at
  // the origin.
  rb::Light* MakeLight(const glm::vec3& direction) {
    auto* go = rb::CreateObject("Light");
    go->transform().LookAt(direction);
    return go->AddComponent<rb::Light>();
  }
  // Renders one frame and returns the pixels.
  const rb::Image& Frame() {
    engine_->RunFrames(1);
    // Overwrites image_, so the reference returned by an earlier Frame shows the new pixels; copy
    // the image to compare two frames.
    renderer_->ReadPixels(image_);
    // RUBBLE_RENDER_DUMP=DIR keeps every frame as a PNG for looking at failures.
    if (const char* dir = std::getenv("RUBBLE_RENDER_DUMP"); dir && *dir) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      // The running index keeps several frames of one test apart, as in Name-0.png and Name-1.png.
      rb::WritePng(std::string(dir) + "/" + info->name() + "-" + std::to_string(dumpIndex_++) + ".png", image_);
    }
    return image_;
  }
  glm::ivec4 Px(int x, int y) const {
    const auto* p = image_.At(x, y);
    return {p[0], p[1], p[2], p[3]};
  }
  // The camera must still be posed as it was for the last Frame, and the point must land inside
  // the target. The cast drops the fraction, so 31.9 reads pixel 31.
  glm::ivec4 PxAt(const rb::Camera& cam, const glm::vec3& world) const {
    glm::vec3 s = cam.WorldToScreenPoint(world);
    return Px(static_cast<int>(s.x), static_cast<int>(s.y));
  }

  std::unique_ptr<rb::GlContext> gl_;
  std::unique_ptr<rb::Engine> engine_;
  // Borrowed from engine_, so it is usable only until TearDown resets the engine.
  rb::Renderer* renderer_ = nullptr;
  rb::Image image_;
  int savedW_ = 0, savedH_ = 0;
  int dumpIndex_ = 0;
};

// Alpha is left out: {100, 50, 25, 255} gives 175.
inline int Brightness(const glm::ivec4& c) { return c.r + c.g + c.b; }

}  // namespace rbtest
