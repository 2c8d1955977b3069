/*
 * Runs the engine's frame loop over an SDL window with a GL context or, failing that, a headless
 * context. Open settles which of the two it is, writes the drawing size into the global Screen and
 * may add a renderer to the engine. Run then repeats the same round of pumping events, advancing
 * the engine, calling back and presenting, until a quit or the frame limit. Window events either
 * turn into InputEvents for one process-wide sink or change the engine's pause and quit state.
 * Call Open before Run, since the timing and presenting depend on its choice.
 */
#include "engine/platform/App.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/SdlInput.h"
#include "engine/platform/GlContext.h"
#include "engine/render/Renderer.h"

namespace rb {

namespace {

// A function-local static is built on first use, so a sink can be installed even while other
// globals are still being initialised.
std::function<void(const InputEvent&)>& Sink() {
  static std::function<void(const InputEvent&)> sink;
  return sink;
}

class SdlGl : public GlContext {
 public:
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  // The context goes before the window it was created for; either may be null when Open stopped
  // halfway.
  ~SdlGl() override {
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
  }
  bool headless() const override { return false; }
  void SwapBuffers() override { SDL_GL_SwapWindow(window); }
};

}  // namespace

void SetInputEventSink(std::function<void(const InputEvent&)> sink) { Sink() = std::move(sink); }
void DeliverInputEvent(const InputEvent& e) {
  if (Sink()) Sink()(e);
}

bool DisplayAvailable() {
  auto set = [](const char* v) {
    const char* s = std::getenv(v);
    return s && *s;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

struct App::Sdl {
  std::unique_ptr<SdlGl> ctx;
  bool videoInit = false;
  // The window and context must be gone before the video subsystem shuts down, and members would
  // only be destroyed after this body, hence the explicit reset.
  ~Sdl() {
    ctx.reset();
    if (videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
};

App::App() = default;

App::~App() {
  sdl_.reset();
  headlessGl_.reset();
}

bool App::Open(Engine& engine, const AppConfig& config, std::string* error) {
  std::string windowError;
  if (!config.headless) {
    if (!DisplayAvailable()) {
      windowError = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
    } else if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      windowError = std::string("SDL video: ") + SDL_GetError();
    } else {
      // Made as soon as SDL is up, so that dropping sdl_ on a later failure also undoes the
      // subsystem init.
      sdl_ = std::make_unique<Sdl>();
      sdl_->videoInit = true;
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws into its own framebuffer
      auto ctx = std::make_unique<SdlGl>();
      ctx->window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                                     config.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
      if (!ctx->window) {
        windowError = std::string("cannot open a window: ") + SDL_GetError();
      } else if (!(ctx->gl = SDL_GL_CreateContext(ctx->window))) {
        windowError = std::string("cannot create a GL 3.3 core context: ") + SDL_GetError();
      } else {
        SDL_GL_SetSwapInterval(0);  // the loop caps the frame rate itself
        int w = config.width, h = config.height;
        // On a high-DPI display the drawable is larger than the requested window: 1280x720 at
        // scale 2 gives 2560x1440, and Screen holds those pixels.
        SDL_GL_GetDrawableSize(ctx->window, &w, &h);
        Screen::width = w;
        Screen::height = h;
        Screen::headless = false;
        sdl_->ctx = std::move(ctx);
        Log::Info("app: window ", w, "x", h, " on ", sdl_->ctx->rendererName());
      }
      // A null sdl_ is what sends the code below into the headless branch.
      if (!sdl_->ctx) sdl_.reset();
    }
    if (!windowError.empty()) Log::Warning("app: ", windowError, "; running headless");
  }
  if (!sdl_) {
    std::string err;
    headlessGl_ = CreateHeadlessGl(&err);
    if (!headlessGl_) {
      // When the window was tried first, both reasons are reported, joined by a semicolon.
      if (error) *error = windowError.empty() ? err : windowError + "; " + err;
      return false;
    }
    headless_ = true;
    Screen::width = config.width;
    Screen::height = config.height;
    Screen::headless = true;
  }
  if (config.addRenderer) AttachRenderer(engine.AddModule<Renderer>());
  return true;
}

void App::AttachRenderer(Renderer* renderer) {
  renderer_ = renderer;
  // Reads headless_, which Open sets, so attach a renderer only after Open. Null is accepted and
  // leaves no renderer.
  if (renderer_) renderer_->SetPresentToWindow(!headless_);
}

bool App::PumpEvents(Engine& engine) {
  if (!sdl_) return !engine.quitRequested();
  SDL_Event ev;
  std::vector<InputEvent> input;
  while (SDL_PollEvent(&ev)) {
    input.clear();
    // Events the translator accepts end here; the rest fall through to the window and quit
    // handling.
    if (TranslateSdlEvent(ev, Screen::width, Screen::height, input)) {
      for (const InputEvent& ie : input) DeliverInputEvent(ie);
      continue;
    }
    switch (ev.type) {
      case SDL_QUIT:
        engine.Quit();
        break;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_MINIMIZED:
            engine.SetPaused(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_RESTORED:
            engine.SetPaused(false);
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED: {
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(sdl_->ctx->window, &w, &h);
            // A zero size is ignored, so Screen keeps its last usable dimensions.
            if (w > 0 && h > 0) {
              Screen::width = w;
              Screen::height = h;
            }
            break;
          }
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
  return !engine.quitRequested();
}

void App::Present() {
  if (sdl_ && sdl_->ctx) sdl_->ctx->SwapBuffers();
}

void App::Run(Engine& engine, int maxFrames, const std::function<void(int)>& afterFrame, float headlessDelta) {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  for (int frame = 1; maxFrames <= 0 || frame <= maxFrames; ++frame) {
    if (!PumpEvents(engine)) break;
    if (headless_) {
      engine.Frame(headlessDelta);
    } else {
      auto now = Clock::now();
      float dt = std::chrono::duration<float>(now - last).count();
      last = now;
      // The first frame has no predecessor to measure, so it gets a nominal step, 1/60 s at a
      // target of 60. The max avoids dividing by zero when the rate is uncapped.
      engine.Frame(frame == 1 ? 1.f / static_cast<float>(std::max(1, Screen::targetFrameRate)) : dt);
    }
    if (afterFrame) afterFrame(frame);
    Present();
    if (engine.quitRequested()) break;
    if (!headless_ && Screen::targetFrameRate > 0) {
      auto budget = std::chrono::duration<double>(1.0 / Screen::targetFrameRate);
      // last is this frame's start, so at 60 fps a frame that took 5 ms sleeps about 11.7 ms, and
      // that sleep counts in the next dt.
      auto spent = Clock::now() - last;
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
  }
}

}  // namespace rb
