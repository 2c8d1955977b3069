#pragma once
// Two distance helpers: squared distance of points, and the RGB distance used to find the
// nearest palette colour.
#include <cstdint>

#include <glm/glm.hpp>

namespace rb {

struct CommonMath {
  static float SqrDistance(const glm::vec3& a, const glm::vec3& b) {
    glm::vec3 d = a - b;
    return glm::dot(d, d);
  }
  // dr^2 + dg^2 + db^2 over the unsigned 8-bit channels; alpha is ignored.
  static int Distance(const glm::u8vec4& a, const glm::u8vec4& b) {
    int dr = int(a.r) - int(b.r), dg = int(a.g) - int(b.g), db = int(a.b) - int(b.b);
    return dr * dr + dg * dg + db * db;
  }
};

}  // namespace rb
