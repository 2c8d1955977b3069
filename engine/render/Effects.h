#pragma once
// CPU particle systems and line and trail renderers. All are drawn as camera-facing, alpha
// blended geometry after the opaque scene.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace rb {

struct Particle {
  glm::vec3 position{0.f};
  glm::vec3 velocity{0.f};
  glm::vec4 color{1.f};
  float size = 0.1f;
  float age = 0.f;
  float lifetime = 1.f;
};

class ParticleSystem : public Component {
 public:
  ~ParticleSystem() override;
  enum class Shape { Quad = 0, Cube = 1 };

  void Reflect(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  float emissionRate = 10.f;  // particles per second while playing
  int maxParticles = 1000;
  float startLifetime = 1.5f;
  float startSpeed = 3.f;
  float startSize = 0.15f;
  glm::vec4 startColor{1.f, 0.8f, 0.3f, 1.f};
  glm::vec4 endColor{1.f, 0.3f, 0.1f, 0.f};
  float gravity = 9.81f;      // metres per second squared, down
  float spreadAngle = 25.f;   // degrees around the transform's up
  bool playOnAwake = true;
  bool loop = true;
  float duration = 5.f;       // when not looping, emission stops after this many seconds
  Shape shape = Shape::Quad;
  bool worldSpace = true;

  void Play();
  void Stop(bool clear = false);
  // Emits n particles at once.
  void Emit(int n);
  bool isPlaying() const { return playing_; }
  bool isAlive() const { return playing_ || !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Advances the simulation (Update calls this with the frame delta).
  void Simulate(float dt);

  static const std::vector<ParticleSystem*>& all();

 private:
  std::vector<Particle> particles_;
  bool playing_ = false;
  float emitAccumulator_ = 0.f;
  float playTime_ = 0.f;
};

class LineRenderer : public Component {
 public:
  ~LineRenderer() override;
  void Reflect(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;

  std::vector<glm::vec3> points;
  float width = 0.1f;
  glm::vec4 startColor{1.f};
  glm::vec4 endColor{1.f};
  bool useWorldSpace = true;
  bool loop = false;

  void SetPositions(std::vector<glm::vec3> p) { points = std::move(p); }
  static const std::vector<LineRenderer*>& all();
};

// Leaves a fading ribbon behind the moving object.
class TrailRenderer : public Component {
 public:
  ~TrailRenderer() override;
  void Reflect(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  float time = 0.5f;  // seconds a point lives
  float startWidth = 0.2f;
  float endWidth = 0.f;
  glm::vec4 startColor{1.f};
  glm::vec4 endColor{1.f, 1.f, 1.f, 0.f};
  float minVertexDistance = 0.05f;
  bool emitting = true;

  struct Point {
    glm::vec3 position;
    float time;
  };
  const std::vector<Point>& trail() const { return points_; }
  void Clear() { points_.clear(); }
  static const std::vector<TrailRenderer*>& all();

 private:
  std::vector<Point> points_;
};

}  // namespace rb
