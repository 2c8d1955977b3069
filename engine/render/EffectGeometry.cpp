/*
 * Flattens live particles, lines and trails into one list of coloured triangles for a single
 * camera. BuildEffectGeometry takes the three kinds in that order and only appends to out, so
 * earlier contents stay in front. Particles are expanded directly, while lines and trails are
 * first reduced to parallel point, width and colour arrays that AddFxRibbon turns towards the
 * camera. Nothing is sorted by depth here.
 */
#include "engine/render/EffectGeometry.h"

#include "engine/core/GameObject.h"
#include "engine/render/Effects.h"

namespace rb {

void AddFxQuad(std::vector<FxVertex>& out, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
               const glm::vec3& d, const glm::vec4& ca, const glm::vec4& cb, const glm::vec4& cc, const glm::vec4& cd) {
  // Both triangles share the diagonal a-c. The disc coordinate keeps its zero default, so ribbons
  // and cube faces stay hard-edged.
  out.insert(out.end(), {{a, ca}, {b, cb}, {c, cc}, {a, ca}, {c, cc}, {d, cd}});
}

void AddFxRibbon(std::vector<FxVertex>& out, const std::vector<glm::vec3>& pts, const std::vector<float>& widths,
                 const std::vector<glm::vec4>& cols, const glm::vec3& camPos) {
  // Written as i + 1 < size because size() - 1 would wrap round on an empty list.
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    glm::vec3 p0 = pts[i], p1 = pts[i + 1];
    glm::vec3 dir = p1 - p0;
    if (glm::dot(dir, dir) < 1e-12f) continue;
    // Perpendicular to both the segment and the line to the camera: dir (1,0,0) with the camera at
    // (0,0,-5) from the midpoint gives (0,5,0), so width 0.2 spans 0.1 up and down. A segment
    // pointing straight at the camera gives zero length and is skipped before the division.
    glm::vec3 side = glm::cross(dir, camPos - (p0 + p1) * 0.5f);
    float l = glm::length(side);
    if (l < 1e-9f) continue;
    side /= l;
    glm::vec3 s0 = side * widths[i] * 0.5f, s1 = side * widths[i + 1] * 0.5f;
    AddFxQuad(out, p0 - s0, p1 - s1, p1 + s1, p0 + s0, cols[i], cols[i + 1], cols[i + 1], cols[i]);
  }
}

namespace {

void AddParticles(const EffectView& view, const ParticleSystem& ps, std::vector<FxVertex>& out) {
  static const glm::vec3 kCubeShade{0.75f, 1.f, 0.6f};  // side, top, bottom brightness
  // Moves particle centres only; size and cube orientation ignore the transform.
  glm::mat4 toWorld = ps.worldSpace ? glm::mat4(1.f) : ps.transform().localToWorldMatrix();
  for (const Particle& p : ps.particles()) {
    glm::vec3 c = glm::vec3(toWorld * glm::vec4(p.position, 1.f));
    float h = p.size * 0.5f;
    if (ps.shape == ParticleSystem::Shape::Quad) {
      glm::vec3 rr = view.right * h, uu = view.up * h;
      const glm::vec4& k = p.color;
      out.insert(out.end(), {{c - rr - uu, k, {-1.f, -1.f}}, {c + rr - uu, k, {1.f, -1.f}}, {c + rr + uu, k, {1.f, 1.f}},
                             {c - rr - uu, k, {-1.f, -1.f}}, {c + rr + uu, k, {1.f, 1.f}}, {c - rr + uu, k, {-1.f, 1.f}}});
      continue;
    }
    for (int axis = 0; axis < 3; ++axis)
      for (float sgn : {-1.f, 1.f}) {
        glm::vec3 n(0.f);
        n[axis] = sgn;
        // The two in-face axes don't flip with sgn, so opposite faces wind the same way in space.
        glm::vec3 s(0.f), t(0.f);
        s[(axis + 1) % 3] = h;
        t[(axis + 2) % 3] = h;
        glm::vec3 fc = c + n * h;
        float shade = axis == 1 ? (sgn > 0 ? kCubeShade.y : kCubeShade.z) : kCubeShade.x;
        glm::vec4 col(glm::vec3(p.color) * shade, p.color.a);
        AddFxQuad(out, fc - s - t, fc + s - t, fc + s + t, fc - s + t, col, col, col, col);
      }
  }
}

}  // namespace

void BuildEffectGeometry(const EffectView& view, std::vector<FxVertex>& out) {
  // An empty visible function shows everything.
  auto shown = [&](const Component& c) { return !view.visible || view.visible(c); };
  for (ParticleSystem* ps : ParticleSystem::all())
    if (shown(*ps)) AddParticles(view, *ps, out);
  std::vector<glm::vec3> pts;
  std::vector<float> widths;
  std::vector<glm::vec4> cols;
  for (LineRenderer* lr : LineRenderer::all()) {
    if (lr->points.size() < 2 || !shown(*lr)) continue;
    pts.clear();
    widths.clear();
    cols.clear();
    glm::mat4 toWorld = lr->useWorldSpace ? glm::mat4(1.f) : lr->transform().localToWorldMatrix();
    // A loop repeats its first point: 4 points give n = 5 and blend steps 0, 0.25 to 1. At least
    // two points keeps n - 1 above zero.
    std::size_t n = lr->points.size() + (lr->loop ? 1 : 0);
    for (std::size_t i = 0; i < n; ++i) {
      pts.push_back(glm::vec3(toWorld * glm::vec4(lr->points[i % lr->points.size()], 1.f)));
      widths.push_back(lr->width);
      cols.push_back(glm::mix(lr->startColor, lr->endColor, static_cast<float>(i) / static_cast<float>(n - 1)));
    }
    AddFxRibbon(out, pts, widths, cols, view.position);
  }
  for (TrailRenderer* tr : TrailRenderer::all()) {
    if (tr->trail().size() < 2 || !shown(*tr)) continue;
    pts.clear();
    widths.clear();
    cols.clear();
    const auto& tp = tr->trail();
    float newest = tp.back().time;
    for (const auto& p : tp) {
      // Age runs from the newest point, not the clock: time 0.5, newest 10.0 and a point at 9.75
      // give 0.5, halfway to the end width and colour.
      float age = tr->time > 0.f ? glm::clamp((newest - p.time) / tr->time, 0.f, 1.f) : 0.f;
      pts.push_back(p.position);
      widths.push_back(glm::mix(tr->startWidth, tr->endWidth, age));
      cols.push_back(glm::mix(tr->startColor, tr->endColor, age));
    }
    AddFxRibbon(out, pts, widths, cols, view.position);
  }
}

}  // namespace rb
