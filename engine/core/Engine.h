#pragma once
// The engine instance: owns the scenes and runs the frame in a fixed order:
//  1. modules' BeginFrame (platform events -> touches and pointer; the UI sees the pointer first)
//  2. fixed steps: FixedUpdate, routines waiting for the physics step, the physics step, contacts;
//     then Time::fixedAlpha is set and modules' AfterFixedSteps run (body interpolation)
//  3. Start for components that have not started, then Update
//  4. routines waiting for a frame, for seconds or for a condition
//  5. tweens
//  6. LateUpdate
//  7. render
//  8. routines waiting for the end of the frame
//  9. the destroy sweep, then a pending scene load
// One engine exists at a time; tests make a fresh one per test. Destroying the engine resets
// the state registered with RB_FRESH_START, so the next engine starts a new game.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/FrameTimes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace rb {

class RoutineScheduler;

// A subsystem that takes part in the frame (physics, renderer, tweens, input, audio...).
class EngineModule {
 public:
  virtual ~EngineModule() = default;
  virtual void BeginFrame() {}
  virtual void PhysicsStep(float /*dt*/) {}  // the world step and contact callbacks
  // Once per frame after its fixed steps (even when there were none), before Start and Update.
  virtual void AfterFixedSteps() {}
  virtual void UpdateTweens(float /*dt*/, float /*unscaledDt*/) {}
  virtual void Render() {}
  virtual void EndFrame() {}
  virtual void OnSceneUnloading(Scene&) {}
  virtual void OnApplicationPause(bool) {}
  // The phase of the frame this module's time counts in.
  virtual FramePhase framePhase() const { return FramePhase::Other; }
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Get();
  static bool Exists();

  // Runs one frame with the given real delta in seconds.
  void Frame(float realDelta);
  // Runs n frames of a fixed delta (tests, benchmarks, headless runs).
  void RunFrames(int n, float dt = 1.f / 30.f);
  // Runs frames until pred holds or maxFrames pass; returns whether pred held.
  bool RunUntil(const std::function<bool()>& pred, int maxFrames, float dt = 1.f / 30.f);

  // Modules are owned by the engine and called in the order added.
  template <class T, class... A>
  T* AddModule(A&&... a) {
    auto m = std::make_unique<T>(std::forward<A>(a)...);
    T* raw = m.get();
    modules_.push_back(std::move(m));
    return raw;
  }
  template <class T>
  T* GetModule() const {
    for (auto& m : modules_)
      if (auto* t = dynamic_cast<T*>(m.get())) return t;
    return nullptr;
  }

  // Scenes.
  Scene& activeScene() { return *active_; }
  Scene& persistentScene() { return *persistent_; }
  SceneManager& scenes() { return sceneManager_; }
  void ForEachObject(const std::function<void(GameObject&)>& fn);
  GameObject* Find(const std::string& name);  // first active root or descendant with this name

  // Application events.
  void SetPaused(bool paused);
  void Quit();
  bool quitRequested() const { return quit_; }

  RoutineScheduler& routines() { return *routines_; }

  // Time per phase of the last whole frame, and of the one running now.
  const FrameTimes& lastFrameTimes() const { return lastFrameTimes_; }
  void AddPhaseTime(FramePhase phase, double seconds) { frameTimes_.Add(phase, seconds); }
  // A frame longer than this (real seconds) logs where its time went, at debug level.
  double slowFrameSeconds = 0.25;

  // Internal: called by GameObject/Component.
  void RegisterLive(Component* c);
  void UnregisterLive(Component* c);
  void QueueStart(Component* c);
  void MarkDestroy(GameObject* obj, float delay);
  void MarkDestroy(Component* c, float delay);
  void DestroyNow(GameObject* obj);
  GameObject* NewObject(const std::string& name, Transform* parent);
  void ReplaceActiveScene(std::unique_ptr<Scene> scene);

 private:
  void FixedStep();
  void RunStarts();
  void Sweep();
  void CompactLive();
  void Dequeue(Component* c);
  template <class F>
  void EachModule(F&& fn);

  std::vector<std::unique_ptr<EngineModule>> modules_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  SceneManager sceneManager_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::vector<Component*> live_;
  // Per step (fixed update, update, late update): the slots of live_ whose component has a
  // version of it of its own, in slot order, rebuilt when live_ is added to or compacted or a
  // component is found to leave the step to the base. A settled room's thousand loose cubes,
  // bodies and colliders are in none of them.
  struct StepSlots {
    std::vector<std::uint32_t> slots;
    std::uint64_t liveVersion = ~0ull, learned = ~0ull;
  };
  StepSlots stepSlots_[3];
  std::uint64_t liveVersion_ = 0;
  const std::vector<std::uint32_t>& SlotsFor(int step, std::uint8_t bit);
  std::vector<Component*> pendingStart_;
  struct Pending {
    Ref<GameObject> obj;
    Ref<Component> comp;
    float at;
  };
  std::vector<Pending> destroyQueue_;
  float fixedAccumulator_ = 0.f;
  bool quit_ = false;
  bool paused_ = false;
  int liveHoles_ = 0;
  FrameTimes frameTimes_, lastFrameTimes_;
};

}  // namespace rb
