/*
 * Creates an OpenGL context without a window or surface, through Mesa's surfaceless EGL platform.
 * CreateHeadlessGl goes from display to config to context and makes the result current; EglContext
 * owns what has been acquired so far, so an early return cleans up through its destructor.
 */
#include <epoxy/gl.h>
#include <epoxy/egl.h>


#include "engine/core/Log.h"
#include "engine/platform/GlContext.h"

namespace rb {

// Asks GL, not this object, so the context must be current on the calling thread. A null answer
// becomes an empty string.
std::string GlContext::rendererName() const {
  const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return s ? s : "";
}

namespace {

class EglContext : public GlContext {
 public:
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  ~EglContext() override {
    if (display != EGL_NO_DISPLAY) {
      // The context is released from the thread first, because EGL defers destroying one that is
      // still current.
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
      eglTerminate(display);
    }
  }
  bool headless() const override { return true; }
};

// eglGetError also resets the error, so it can be read only once per failure. The message is built
// before ctx is destroyed, so the destructor's EGL calls cannot replace the code.
std::string EglErr(const char* what) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " (EGL error 0x%04x)", static_cast<unsigned>(eglGetError()));
  return std::string(what) + buf;
}

}  // namespace

std::unique_ptr<GlContext> CreateHeadlessGl(std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<GlContext> {
    if (error) *error = "headless GL: " + why;
    return nullptr;
  };
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return fail("eglGetPlatformDisplayEXT is not available");
  auto ctx = std::make_unique<EglContext>();
  ctx->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (ctx->display == EGL_NO_DISPLAY) return fail(EglErr("no surfaceless display"));
  EGLint major = 0, minor = 0;
  if (!eglInitialize(ctx->display, &major, &minor)) {
    // The display was never initialized, so clearing it makes the destructor skip its EGL calls.
    ctx->display = EGL_NO_DISPLAY;
    return fail(EglErr("eglInitialize failed"));
  }
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                  EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // The call can succeed with no match, hence the count test; the message then shows 0x3000, which
  // is EGL_SUCCESS.
  if (!eglChooseConfig(ctx->display, configAttribs, &config, 1, &count) || count < 1)
    return fail(EglErr("no RGBA8 pbuffer config with desktop GL"));
  // EGL creates OpenGL ES contexts unless desktop GL is bound first.
  if (!eglBindAPI(EGL_OPENGL_API)) return fail(EglErr("cannot bind the OpenGL API"));
  const EGLint ctxAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  ctx->context = eglCreateContext(ctx->display, config, EGL_NO_CONTEXT, ctxAttribs);
  if (ctx->context == EGL_NO_CONTEXT) return fail(EglErr("cannot create a GL 3.3 core context"));
  if (!eglMakeCurrent(ctx->display, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx->context))
    return fail(EglErr("cannot make the context current"));
  Log::Info("headless GL: ", ctx->rendererName());
  return ctx;
}

}  // namespace rb
