#pragma once
// The CPU side of the effects pass: the triangles of particles, lines and trails for one camera,
// built without GL so that they can be checked in tests. Every vertex carries a disc coordinate:
// (0, 0) draws at full strength, and a camera-facing particle quad runs from -1 to 1 across, which
// the effects shader turns into a soft round puff (smoke, sparks) instead of a flat square.
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

namespace rb {

class Component;

struct FxVertex {
  glm::vec3 pos;
  glm::vec4 color;
  glm::vec2 disc{0.f};
};

struct EffectView {
  glm::vec3 position{0.f};          // the camera's
  glm::vec3 right{1.f, 0.f, 0.f};   // the camera's right and up axes
  glm::vec3 up{0.f, 1.f, 0.f};
  // Whether a component is drawn by this camera (active, not being destroyed, on a visible layer).
  std::function<bool(const Component&)> visible;
};

// Appends the triangles (three vertices each) of every live particle system, line renderer and
// trail renderer.
void BuildEffectGeometry(const EffectView& view, std::vector<FxVertex>& out);

// One quad as two triangles, a to d in order round its edge.
void AddFxQuad(std::vector<FxVertex>& out, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
               const glm::vec3& d, const glm::vec4& ca, const glm::vec4& cb, const glm::vec4& cc, const glm::vec4& cd);

// A camera-facing ribbon through points (lines and trails), one width and colour per point.
void AddFxRibbon(std::vector<FxVertex>& out, const std::vector<glm::vec3>& pts, const std::vector<float>& widths,
                 const std::vector<glm::vec4>& cols, const glm::vec3& camPos);

}  // namespace rb
