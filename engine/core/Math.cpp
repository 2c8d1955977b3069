/*
 * Converts between Euler angles in degrees and quaternions, with yaw applied last. Angles may come
 * back in another form for the same rotation: (100, 0, 0) returns as about (80, 180, 180), because
 * asin limits x to 90 degrees either way.
 */
#include "engine/core/Math.h"

namespace rb {

glm::quat EulerToQuat(const glm::vec3& d) {
  glm::quat qx = glm::angleAxis(d.x * kDeg2Rad, glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(d.y * kDeg2Rad, glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(d.z * kDeg2Rad, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

glm::vec3 QuatToEuler(const glm::quat& qIn) {
  glm::quat q = glm::normalize(qIn);
  // Inverse of R = Ry * Rx * Rz.
  glm::mat3 m = glm::mat3_cast(q);
  // m[col][row]
  float sx = -m[2][1];
  // Rounding can push the sine just past 1, where asin gives NaN.
  sx = glm::clamp(sx, -1.f, 1.f);
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Near 90 degrees of pitch, yaw and roll turn about the same axis, so z is set to 0 and y
    // takes the whole turn.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.f;
  }
  // Maps -90 to 270, and 359.9996 to 0 so that rounding noise doesn't read as a full turn.
  auto wrap = [](float deg) {
    deg = std::fmod(deg, 360.f);
    if (deg < 0) deg += 360.f;
    if (deg >= 359.9995f) deg = 0.f;
    return deg;
  };
  return {wrap(x * kRad2Deg), wrap(y * kRad2Deg), wrap(z * kRad2Deg)};
}

}  // namespace rb
