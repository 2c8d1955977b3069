#pragma once
// Where a frame's time went, per phase. The engine times every part of its frame into one of the
// phases; benchmarks read the figures and a slow frame logs them.
#include <array>
#include <chrono>
#include <string>

namespace rb {

enum class FramePhase {
  Physics,  // the physics steps with their contact callbacks
  Scripts,  // Start, FixedUpdate, Update, LateUpdate, routines, tweens
  Meshing,  // collecting finished voxel meshes (inside Scripts: a routine does it)
  Render,   // cameras, the 3D scene and the UI overlay
  UI,       // input and pointer routing, with the click handlers it calls
  Other,    // audio, services and the destroy sweep
};
inline constexpr int kFramePhaseCount = 6;
const char* FramePhaseName(FramePhase p);

struct FrameTimes {
  std::array<double, kFramePhaseCount> seconds{};  // per phase
  double total = 0.0;                               // the whole frame
  double operator[](FramePhase p) const { return seconds[static_cast<std::size_t>(p)]; }
  void Add(FramePhase p, double s) { seconds[static_cast<std::size_t>(p)] += s; }
  // "312.0 ms: physics 20.1, scripts 250.3 (meshing 200.0), render 30.2, ui 2.0, other 9.4"
  std::string Describe() const;
};

// Times its own lifetime into a phase of the current frame (no-op without an engine).
class PhaseTimer {
 public:
  explicit PhaseTimer(FramePhase phase) : phase_(phase), start_(std::chrono::steady_clock::now()) {}
  ~PhaseTimer();
  PhaseTimer(const PhaseTimer&) = delete;
  PhaseTimer& operator=(const PhaseTimer&) = delete;

 private:
  FramePhase phase_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace rb
