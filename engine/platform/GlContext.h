#pragma once
// OpenGL contexts. The headless one is an EGL surfaceless context on Mesa (software rasterizer
// when there is no GPU); the renderer draws into its own framebuffer either way.
#include <memory>
#include <string>

namespace rb {

class GlContext {
 public:
  virtual ~GlContext() = default;
  virtual bool headless() const = 0;
  virtual void SwapBuffers() {}
  // GL_RENDERER of the context (e.g. "llvmpipe ...").
  std::string rendererName() const;
};

// Makes a headless GL 3.3 core context current on this thread; null (and *error) on failure.
std::unique_ptr<GlContext> CreateHeadlessGl(std::string* error);

}  // namespace rb
