// The renderer with the real UI module: a camera's render target shown in a UI image.
#include "engine/RenderFixture.h"
#include "engine/input/Input.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

using namespace rb;
using rbtest::Brightness;
using rbtest::RenderTest;

// The same kind of layer 5 preview as in the overlay test, but placed by the layout and drawn by
// the canvas, so a vertical flip anywhere on that path would put the marker below the model.
TEST_F(RenderTest, RenderTargetShowsUprightInAUiImage) {
  engine_->AddModule<Input>();
  engine_->AddModule<ui::UiSystem>();

  MakeCamera({0, 0, -4}, {0, 0, 0})->cullingMask = ~(1u << 5);
  Camera* preview = MakeCamera({0, 0, -3}, {0, 0, 0}, {0, 0, 0.5f, 1});
  preview->cullingMask = 1u << 5;
  preview->renderShadows = false;
  preview->targetTexture = MakeRenderTexture(32, 32);
  // The materials are unlit because the scene has no light, so the pixels show the plain colours.
  auto add = [](const glm::vec3& p, const glm::vec4& c, float s) {
    auto* go = CreateObject("model");
    go->layer = 5;
    go->transform().SetPosition(p);
    go->transform().SetLocalScale(glm::vec3(s));
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = Mesh::Primitive("cube");
    r->material = Material::Make(c, true);
  };
  add({0, 0, 0}, {1, 1, 0, 1}, 1.f);
  add({0, 0.9f, 0}, {1, 0, 1, 1}, 0.3f);

  GameObject* canvasGo = CreateObject("Canvas");
  canvasGo->AddComponent<ui::RectTransform>();
  auto* canvas = canvasGo->AddComponent<ui::Canvas>();
  // One canvas unit stays one pixel, so the sizeDelta of 32 covers exactly 32 pixels.
  canvas->uiScaleMode = ui::Canvas::ScaleMode::ConstantPixelSize;
  GameObject* imgGo = CreateObject("Preview", &canvasGo->transform());
  auto* rt = imgGo->AddComponent<ui::RectTransform>();
  // The layout counts y upwards while Px counts it downwards, so an image at the bottom of the 64
  // pixel screen is read at y 32 to 64.
  rt->anchorMin = rt->anchorMax = rt->pivot = {0.f, 0.f};  // bottom left of the screen
  rt->sizeDelta = {32.f, 32.f};
  imgGo->AddComponent<ui::Image>()->SetSprite(preview->targetTexture);

  Frame();
  // The image covers x 0..32 and y 32..64 (top-left origin).
  auto centre = Px(16, 48);
  EXPECT_GT(centre.r, 200);
  EXPECT_GT(centre.g, 200);
  EXPECT_LT(centre.b, 40);
  // The image's centre is at y 48, and the marker shows 8 pixels above it.
  auto marker = Px(16, 40);  // above the model in the preview, above it on screen
  EXPECT_GT(marker.r, 200);
  EXPECT_LT(marker.g, 60);
  EXPECT_GT(marker.b, 200);
  EXPECT_GT(Px(2, 34).b, 100) << "preview background";
  EXPECT_EQ(Brightness(Px(48, 16)), 0) << "the main camera does not see layer 5";
}
