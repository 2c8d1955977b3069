#pragma once
// The platform side of the game: a resizable SDL2 window with a GL 3.3 core context, or a
// headless EGL context when asked or when no display can be opened. Owns the GL context, so
// declare the App before the Engine (the engine's renderer must go first).
#include <functional>
#include <memory>
#include <string>

#include "engine/input/InputEvent.h"

namespace rb {

class Engine;
class Renderer;
class GlContext;

// Where platform input goes (the input module installs it). Without a sink events are dropped.
void SetInputEventSink(std::function<void(const InputEvent&)> sink);
// Hands one event to the sink (also used by scripted input).
void DeliverInputEvent(const InputEvent& e);

struct AppConfig {
  bool headless = false;
  int width = 1280;
  int height = 720;
  std::string title = "Rubble";
  // Whether Open adds the GL renderer itself; a composition root that adds its own says false
  // and hands it back through AttachRenderer.
  bool addRenderer = true;
};

// True when a display server looks reachable (DISPLAY or WAYLAND_DISPLAY set).
bool DisplayAvailable();

class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Opens the window (falling back to headless when that fails) and adds the renderer to the
  // engine. False, with *error, when not even the headless context can start.
  bool Open(Engine& engine, const AppConfig& config, std::string* error);
  bool headless() const { return headless_; }
  Renderer* renderer() const { return renderer_; }
  // The GL renderer added by the caller on this app's context (presents to the window).
  void AttachRenderer(Renderer* renderer);

  // Handles quit, focus (application pause), resize and input; false once quit was requested.
  bool PumpEvents(Engine& engine);
  // Shows the frame in the window.
  void Present();

  // Runs frames until quit or, when maxFrames > 0, that many frames. A window runs in real
  // time capped to Screen::targetFrameRate; headless runs use fixed steps of headlessDelta.
  // afterFrame (optional) is called after every frame with the frame number (1-based).
  void Run(Engine& engine, int maxFrames, const std::function<void(int)>& afterFrame = {},
           float headlessDelta = 1.f / 30.f);

 private:
  struct Sdl;
  std::unique_ptr<Sdl> sdl_;
  std::unique_ptr<GlContext> headlessGl_;
  Renderer* renderer_ = nullptr;
  bool headless_ = false;
};

}  // namespace rb
