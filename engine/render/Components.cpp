// Scene components of the renderer: their authored fields, registration and CPU-side logic.
#include <cmath>
#include <random>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderList.h"

namespace rb {

using detail::RenderListAdd;
using detail::RenderListOf;
using detail::RenderListRemove;

// --- Material ----------------------------------------------------------------------------------

void Material::Reflect(Fields& f) {
  // The strings are the keys of the authored data, so renaming a C++ member must leave its key
  // alone. The texture is not listed and has to be set in code.
  f("color", color)("vertexColors", vertexColors)("transparent", transparent)("unlit", unlit);
  f("castShadows", castShadows)("receiveShadows", receiveShadows)("doubleSided", doubleSided);
  f("renderQueue", renderQueue);
}
RB_ASSET(Material);

// Transparency is decided once, from the alpha given here: 0.99 gives a blended material, 1 an
// opaque one. Changing color.a afterwards does not update the flag.
std::shared_ptr<Material> Material::Make(const glm::vec4& c, bool unlitMat) {
  auto m = std::make_shared<Material>();
  m->color = c;
  m->unlit = unlitMat;
  m->transparent = c.a < 1.f;
  return m;
}

// One instance serves every caller, so an edit made through the returned pointer shows on
// everything that uses it.
const std::shared_ptr<Material>& Material::Default() {
  static const std::shared_ptr<Material> m = std::make_shared<Material>();
  return m;
}

// --- MeshRenderer ------------------------------------------------------------------------------

void MeshRenderer::Reflect(Fields& f) {
  f("primitive", primitive)("materialAsset", materialAsset)("color", color);
  f("castShadows", castShadows)("receiveShadows", receiveShadows);
  // The name is checked only while loading, and an empty one is allowed because code may assign a
  // mesh instead. A successful lookup also fills the cache in Mesh::Primitive, from which Awake
  // then takes the same mesh.
  if (f.loading() && !primitive.empty() && !Mesh::Primitive(primitive))
    f.Fail(f.pointer() + "/primitive",
           "unknown primitive \"" + primitive + "\" (cube, sphere, plane, cylinder, quad)");
}
RB_COMPONENT(MeshRenderer);
// The render list holds raw pointers, so the destructor removes this one even if OnDisable did not
// run. An object that was disabled first is therefore removed twice.
MeshRenderer::~MeshRenderer() { RenderListRemove(this); }

void MeshRenderer::Awake() {
  if (!mesh && !primitive.empty()) mesh = Mesh::Primitive(primitive);
  // A material set in code before Awake wins, then the asset, then a plain material made from the
  // colour. A colour alpha of 0 means "no colour given": the asset is then shared untinted, and
  // without an asset the material stays null.
  if (!material) {
    if (materialAsset) {
      material = materialAsset.ptr;
      if (color.a > 0.f) {  // a tint on top of a shared material needs its own copy
        material = std::make_shared<Material>(*materialAsset.ptr);
        // The tint multiplies per channel: an asset colour of (1, 0.5, 0, 1) with a tint of (0.5,
        // 1, 1, 1) gives (0.5, 0.5, 0, 1).
        material->color *= color;
      }
    } else if (color.a > 0.f) {
      material = Material::Make(color);
    }
  }
}
void MeshRenderer::OnEnable() { RenderListAdd(this); }
void MeshRenderer::OnDisable() { RenderListRemove(this); }
const std::vector<MeshRenderer*>& MeshRenderer::all() { return RenderListOf<MeshRenderer>(); }

// --- CubeInstanceRenderer ----------------------------------------------------------------------

void CubeInstanceRenderer::Reflect(Fields& f) {
  f("castShadows", castShadows)("receiveShadows", receiveShadows)("worldSpace", worldSpace);
  f("gridSize", gridSize)("spacing", spacing)("cubeSize", cubeSize)("colorA", colorA)("colorB", colorB);
}
RB_COMPONENT(CubeInstanceRenderer);
CubeInstanceRenderer::~CubeInstanceRenderer() { RenderListRemove(this); }

void CubeInstanceRenderer::Awake() {
  // A zero or negative size on any axis means there is no authored grid. Returning before Clear()
  // leaves instances that code has already added alone.
  if (gridSize.x <= 0 || gridSize.y <= 0 || gridSize.z <= 0) return;
  Clear();
  // Centres the grid on x and z only, while layers rise from y = 0. With 5 cubes along x and a
  // spacing of 2, half.x is 4 and the cubes run from -4 to 4.
  glm::vec3 half = glm::vec3(gridSize - 1) * spacing * 0.5f;
  for (int y = 0; y < gridSize.y; ++y)
    for (int z = 0; z < gridSize.z; ++z)
      for (int x = 0; x < gridSize.x; ++x) {
        glm::vec3 p = glm::vec3(x, y, z) * spacing - glm::vec3(half.x, 0.f, half.z);
        // Blends the colours along the x/z diagonal, the same in every layer. In a 3x3 grid the
        // divisor is 4, so the corners get 0 and 1 and the middle cube 0.5; the max avoids
        // dividing by zero for a single column.
        float t = (static_cast<float>(x + z) / static_cast<float>(std::max(1, gridSize.x + gridSize.z - 2)));
        Add(glm::scale(glm::translate(glm::mat4(1.f), p), glm::vec3(cubeSize)), glm::mix(colorA, colorB, t));
      }
}
void CubeInstanceRenderer::OnEnable() { RenderListAdd(this); }
void CubeInstanceRenderer::OnDisable() { RenderListRemove(this); }
const std::vector<CubeInstanceRenderer*>& CubeInstanceRenderer::all() {
  return RenderListOf<CubeInstanceRenderer>();
}

// --- Camera ------------------------------------------------------------------------------------

void Camera::Reflect(Fields& f) {
  f("fieldOfView", fieldOfView)("nearClipPlane", nearClipPlane)("farClipPlane", farClipPlane);
  f("backgroundColor", backgroundColor)("clearFlags", clearFlags)("cullingMask", cullingMask)("depth", depth);
  f("isMain", isMain)("renderShadows", renderShadows)("targetWidth", targetWidth)("targetHeight", targetHeight);
}
RB_COMPONENT(Camera);
Camera::~Camera() { RenderListRemove(this); }

// Only the size is recorded; image.rgba stays empty, so Image::At must not be used on a render
// target. Sizes below 1 become 1, which keeps Camera::aspect() from dividing by zero.
std::shared_ptr<Texture> MakeRenderTexture(int width, int height) {
  auto t = std::make_shared<Texture>();
  t->image.width = std::max(1, width);
  t->image.height = std::max(1, height);
  t->renderTarget = true;
  return t;
}

void Camera::OnEnable() {
  // A texture assigned in code is kept, and so is the one made by an earlier enable. Changing
  // targetWidth or targetHeight after that has no effect while targetTexture is set.
  if (!targetTexture && targetWidth > 0 && targetHeight > 0) targetTexture = MakeRenderTexture(targetWidth, targetHeight);
  RenderListAdd(this);
}
void Camera::OnDisable() { RenderListRemove(this); }
const std::vector<Camera*>& Camera::all() { return RenderListOf<Camera>(); }

// Cameras with a target texture are skipped even when marked isMain. If several cameras qualify,
// the first in list order is returned.
Camera* Camera::main() {
  Camera* first = nullptr;
  for (Camera* c : all()) {
    if (!c->isActiveAndEnabled() || c->targetTexture) continue;
    if (c->isMain || c->gameObject().tag == "MainCamera") return c;
    if (!first) first = c;
  }
  return first;
}

glm::ivec2 Camera::pixelSize() const {
  if (targetTexture) return {targetTexture->width(), targetTexture->height()};
  return {std::max(1, Screen::width), std::max(1, Screen::height)};
}

float Camera::aspect() const {
  auto s = pixelSize();
  return static_cast<float>(s.x) / static_cast<float>(s.y);
}

// Built from position and rotation only, so scale on the transform does not distort the view. A
// point 5 units in front of the camera has z = 5 after the inverse and -5 after the mirror, which
// is what projectionMatrix() expects.
glm::mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  glm::mat4 world = glm::translate(glm::mat4(1.f), t.position()) * glm::mat4_cast(t.rotation());
  // Camera space looks down +Z (left-handed); GL's looks down -Z: mirror Z.
  return glm::scale(glm::mat4(1.f), glm::vec3(1.f, 1.f, -1.f)) * glm::inverse(world);
}

glm::mat4 Camera::projectionMatrix() const {
  return glm::perspective(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

Ray Camera::ScreenPointToRay(const glm::vec2& pixel) const {
  auto s = glm::vec2(pixelSize());
  // Pixel y grows downwards but NDC y upwards, hence the flipped sign. On an 800x600 target, pixel
  // (0, 0) maps to (-1, 1) and (400, 300) to (0, 0).
  glm::vec2 ndc(2.f * pixel.x / s.x - 1.f, 1.f - 2.f * pixel.y / s.y);
  glm::mat4 inv = glm::inverse(viewProjection());
  // Unprojects the pixel at the near (-1) and far (1) clip depths. The division by w is needed
  // because the inverse of a perspective matrix yields homogeneous points.
  glm::vec4 n = inv * glm::vec4(ndc, -1.f, 1.f);
  glm::vec4 f = inv * glm::vec4(ndc, 1.f, 1.f);
  glm::vec3 np = glm::vec3(n) / n.w, fp = glm::vec3(f) / f.w;
  return Ray{np, glm::normalize(fp - np)};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  glm::vec4 clip = viewProjection() * glm::vec4(world, 1.f);
  auto s = glm::vec2(pixelSize());
  // Here clip.w is the distance along the camera's forward, so it reaches zero for points level
  // with the camera; the tiny substitute avoids dividing by zero. Behind the camera w is negative
  // and x and y come out mirrored, so callers must check the sign of the returned z first.
  float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  glm::vec2 ndc = glm::vec2(clip) / w;
  float dist = glm::dot(world - transform().position(), transform().forward());
  return {(ndc.x + 1.f) * 0.5f * s.x, (1.f - ndc.y) * 0.5f * s.y, dist};
}

// p.z is a depth along forward, as WorldToScreenPoint returns it, not a length along the ray.
// Dividing by the cosine between the two converts it: at 60 degrees off axis the cosine is 0.5, so
// a depth of 10 needs 20 units of ray. It measures from the camera position, because the ray's own
// origin is already on the near plane.
glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& p) const {
  Ray r = ScreenPointToRay(glm::vec2(p));
  glm::vec3 fwd = transform().forward();
  float along = glm::dot(r.direction, fwd);
  return transform().position() + r.direction * (p.z / std::max(along, 1e-6f));
}

// --- Lights ------------------------------------------------------------------------------------

void Light::Reflect(Fields& f) {
  f("color", color)("intensity", intensity)("shadows", shadows)("shadowStrength", shadowStrength);
  f("shadowDistance", shadowDistance);
}
RB_COMPONENT(Light);
Light::~Light() { RenderListRemove(this); }
void Light::OnEnable() { RenderListAdd(this); }
void Light::OnDisable() { RenderListRemove(this); }
const std::vector<Light*>& Light::all() { return RenderListOf<Light>(); }
Light* Light::main() {
  // List order decides which light is the main one when several are enabled.
  for (Light* l : all())
    if (l->isActiveAndEnabled()) return l;
  return nullptr;
}

void AmbientLight::Reflect(Fields& f) { f("color", color); }
RB_COMPONENT(AmbientLight);
// Copies the colour into the global setting once, without its alpha. Later edits to color wait for
// the next enable, and disabling the component does not restore the earlier value.
void AmbientLight::OnEnable() { RenderSettings::ambientLight = glm::vec3(color); }

// --- ParticleSystem ----------------------------------------------------------------------------

namespace {
std::minstd_rand& ParticleRng() {
  // Particles draw from their own generator so that effects never shift the game's random
  // sequence (tests seed that one and expect it untouched by visuals).
  static std::minstd_rand rng(12345u);
  return rng;
}
float Rand01() { return std::uniform_real_distribution<float>(0.f, 1.f)(ParticleRng()); }
}  // namespace

void ParticleSystem::Reflect(Fields& f) {
  f("emissionRate", emissionRate)("maxParticles", maxParticles)("startLifetime", startLifetime);
  f("startSpeed", startSpeed)("startSize", startSize)("startColor", startColor)("endColor", endColor);
  f("gravity", gravity)("spreadAngle", spreadAngle)("playOnAwake", playOnAwake)("loop", loop);
  f("duration", duration)("shape", shape)("worldSpace", worldSpace);
}
RB_COMPONENT(ParticleSystem);
ParticleSystem::~ParticleSystem() { RenderListRemove(this); }

void ParticleSystem::OnEnable() { RenderListAdd(this); }
void ParticleSystem::OnDisable() { RenderListRemove(this); }
void ParticleSystem::Start() {
  if (playOnAwake) Play();
}
const std::vector<ParticleSystem*>& ParticleSystem::all() { return RenderListOf<ParticleSystem>(); }

// Restarts the duration clock only; particles that are still alive carry on.
void ParticleSystem::Play() {
  playing_ = true;
  playTime_ = 0.f;
}

// Without clear, Simulate keeps ageing the living particles until they expire, and isAlive() stays
// true until then. Dropping the accumulator keeps a leftover fraction out of the next Play().
void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  emitAccumulator_ = 0.f;
  if (clear) particles_.clear();
}

void ParticleSystem::Emit(int n) {
  // In local mode particles start at the origin unrotated and stay relative to the object, so
  // moving it carries them along. In world mode the pose is applied once, at birth.
  glm::vec3 origin = worldSpace ? transform().position() : glm::vec3(0.f);
  glm::quat rot = worldSpace ? transform().rotation() : glm::quat(1.f, 0.f, 0.f, 0.f);
  // Drawing the cosine evenly between cos(spread) and 1 spreads directions evenly over the cone's
  // cap, where an even angle would crowd the axis. At 25 degrees the cosine lies between about
  // 0.906 and 1.
  const float spread = glm::radians(glm::clamp(spreadAngle, 0.f, 180.f));
  for (int i = 0; i < n && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    // Uniform direction within a cone around up.
    float cosT = 1.f - Rand01() * (1.f - std::cos(spread));
    float sinT = std::sqrt(std::max(0.f, 1.f - cosT * cosT));
    float phi = Rand01() * 6.2831853f;
    glm::vec3 dir(sinT * std::cos(phi), cosT, sinT * std::sin(phi));
    Particle p;
    p.position = origin;
    p.velocity = rot * dir * startSpeed;
    p.color = startColor;
    p.size = startSize;
    // The lower bound keeps age / lifetime in Simulate from dividing by zero.
    p.lifetime = std::max(1e-3f, startLifetime);
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0.f) dt = 0.f;
  if (playing_) {
    playTime_ += dt;
    // Carries fractions of a particle between steps. At 10 per second and 0.016 s each step adds
    // 0.16, so the seventh reaches 1.12, emits one and keeps 0.12. Whole particles refused by
    // maxParticles are still subtracted, so no backlog builds up.
    emitAccumulator_ += emissionRate * dt;
    int n = static_cast<int>(emitAccumulator_);
    emitAccumulator_ -= static_cast<float>(n);
    Emit(n);
    if (!loop && playTime_ >= duration) playing_ = false;
  }
  // Compacts the survivors in place and in order; w never passes i, so no unread particle is
  // overwritten. Particles emitted in this step are aged and moved by the full dt too.
  std::size_t w = 0;
  for (std::size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
    p.color = glm::mix(startColor, endColor, p.age / p.lifetime);
    particles_[w++] = p;
  }
  particles_.resize(w);
}

void ParticleSystem::Update() { Simulate(Time::deltaTime); }

// --- Lines and trails --------------------------------------------------------------------------

void LineRenderer::Reflect(Fields& f) {
  f("points", points)("width", width)("startColor", startColor)("endColor", endColor);
  f("useWorldSpace", useWorldSpace)("loop", loop);
}
RB_COMPONENT(LineRenderer);
LineRenderer::~LineRenderer() { RenderListRemove(this); }
void LineRenderer::OnEnable() { RenderListAdd(this); }
void LineRenderer::OnDisable() { RenderListRemove(this); }
const std::vector<LineRenderer*>& LineRenderer::all() { return RenderListOf<LineRenderer>(); }

void TrailRenderer::Reflect(Fields& f) {
  f("time", time)("startWidth", startWidth)("endWidth", endWidth)("startColor", startColor);
  f("endColor", endColor)("minVertexDistance", minVertexDistance)("emitting", emitting);
}
RB_COMPONENT(TrailRenderer);
TrailRenderer::~TrailRenderer() { RenderListRemove(this); }
void TrailRenderer::OnEnable() { RenderListAdd(this); }
void TrailRenderer::OnDisable() {
  RenderListRemove(this);
  // Without this, enabling the object again somewhere else could join the old trail to the new
  // position.
  points_.clear();
}
const std::vector<TrailRenderer*>& TrailRenderer::all() { return RenderListOf<TrailRenderer>(); }

void TrailRenderer::LateUpdate() {
  float now = Time::time;
  // Points are appended in time order, so the expired ones are all at the front and the scan can
  // stop at the first younger one. This runs before the emitting check so that a trail still fades
  // out after emission stops.
  std::size_t drop = 0;
  while (drop < points_.size() && now - points_[drop].time > time) ++drop;
  points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(drop));
  if (!emitting) return;
  glm::vec3 p = transform().position();
  // Spacing is measured from the last stored point, not the last frame: at 0.02 per frame with a
  // 0.05 minimum, every third frame adds a point. An object at rest gets a new point only once its
  // old ones have expired.
  if (points_.empty() || glm::distance(points_.back().position, p) >= minVertexDistance) points_.push_back({p, now});
}

}  // namespace rb
