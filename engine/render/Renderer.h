#pragma once
// The renderer module. Render() draws every enabled camera (render-target cameras first, then
// screen cameras by depth), each with a shadow map from the main directional light, then the
// UI overlays. Everything is drawn into an offscreen frame the size of Screen::width/height,
// which is shown in the window when one is attached and read back for screenshots.
// Requires a current OpenGL 3.3 context (the platform layer makes it).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Image.h"
#include "engine/ui/UiDrawList.h"

namespace rb {

// UI overlay sources are drawn over the 3D scene: first the engine module that is one (the UI
// system), then those registered here in registration order. They may be registered before any
// renderer exists and whether the renderer is the GL one or the null one.
void AddUiOverlay(UiOverlaySource* source);
void RemoveUiOverlay(UiOverlaySource* source);

struct RenderStats {
  int drawCalls = 0;
  std::int64_t triangles = 0;
  int cameras = 0;
  int shadowPasses = 0;
};

class Renderer : public EngineModule {
 public:
  Renderer();
  ~Renderer() override;

  void Render() override;
  FramePhase framePhase() const override { return FramePhase::Render; }

  // Also copy each finished frame to the window's default framebuffer.
  void SetPresentToWindow(bool present) { presentToWindow_ = present; }
  // The last rendered frame, rows top to bottom.
  void ReadPixels(Image& out);
  // The colour of a render-target texture (false if it has never been drawn).
  bool ReadTexture(const Texture& texture, Image& out);
  // Writes the last frame as PNG; logs and returns false on failure.
  bool SaveScreenshot(const std::string& path);
  const RenderStats& stats() const { return stats_; }
  // Waits until the GPU has finished the submitted work (benchmarks).
  void Finish();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  bool presentToWindow_ = false;
  RenderStats stats_;
};

// For runs that need no pixels: keeps the frame's shape (asks the UI for its draw lists so the
// same code paths run) without touching GL.
class NullRenderer : public EngineModule {
 public:
  void Render() override;
  FramePhase framePhase() const override { return FramePhase::Render; }
  int lastUiCommands() const { return lastUiCommands_; }

 private:
  UiDrawList list_;
  int lastUiCommands_ = 0;
};

// Writes an RGBA image as PNG; false on failure.
bool WritePng(const std::string& path, const Image& image);

}  // namespace rb
