/*
 * Runs the game frame by frame and owns the active scene, the persistent scene, the routines and
 * the modules. Frame advances the clocks, runs fixed steps, then starts, updates, tweens, late
 * updates and rendering, and only at its end frees destroyed objects and performs a pending scene
 * load. Enabled components sit in a slot array that the step loops index; removal leaves a null
 * hole, and the holes are closed between frames. Destruction is likewise queued first and swept
 * later, so callbacks can request it while loops are running.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "engine/core/FreshStart.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/routine/Routine.h"

namespace rb {

RB_FRESH_START(Screen) {
  Screen::Reset();
  Time::Reset();
}
namespace {
Engine* g_engine = nullptr;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }
}  // namespace

const char* FramePhaseName(FramePhase p) {
  switch (p) {
    case FramePhase::Physics: return "physics";
    case FramePhase::Scripts: return "scripts";
    case FramePhase::Meshing: return "meshing";
    case FramePhase::Render: return "render";
    case FramePhase::UI: return "ui";
    case FramePhase::Other: return "other";
  }
  return "?";
}

// Takes seconds and prints milliseconds, so 0.01234 reads 12.3. Meshing is shown in brackets after
// scripts.
std::string FrameTimes::Describe() const {
  auto ms = [](double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", s * 1000.0);
    return std::string(b);
  };
  return ms(total) + " ms: physics " + ms((*this)[FramePhase::Physics]) + ", scripts " +
         ms((*this)[FramePhase::Scripts]) + " (meshing " + ms((*this)[FramePhase::Meshing]) + "), render " +
         ms((*this)[FramePhase::Render]) + ", ui " + ms((*this)[FramePhase::UI]) + ", other " +
         ms((*this)[FramePhase::Other]);
}

// The time counts from construction to the end of the scope, so the braces around a timer decide
// what is charged to its phase.
PhaseTimer::~PhaseTimer() {
  if (Engine::Exists()) Engine::Get().AddPhaseTime(phase_, Since(start_));
}

template <class F>
void Engine::EachModule(F&& fn) {
  for (auto& m : modules_) {
    auto t0 = Clock::now();
    fn(*m);
    frameTimes_.Add(m->framePhase(), Since(t0));
  }
}

Engine::Engine() : active_(std::make_unique<Scene>()), persistent_(std::make_unique<Scene>()),
                   routines_(std::make_unique<RoutineScheduler>()) {
  if (g_engine) Log::Warning("a second engine was created; the first one is no longer current");
  g_engine = this;
  active_->name = "untitled";
  persistent_->name = "DontDestroyOnLoad";
  Time::Reset();
}

Engine::~Engine() {
  // Tear down scenes while modules still exist (components talk to them in OnDestroy).
  for (Scene* s : {active_.get(), persistent_.get()}) {
    for (auto& m : modules_) m->OnSceneUnloading(*s);
    // A copy, because destroying a root changes the scene's own list.
    std::vector<GameObject*> roots = s->rootObjects();
    for (GameObject* r : roots) DestroyNow(r);
  }
  // Routines go only after the scenes, since DestroyNow stops each component's routines through
  // the scheduler. The global pointer is cleared later still, so OnDisable and OnDestroy can reach
  // the engine.
  routines_.reset();
  modules_.clear();
  // An engine that was superseded by a newer one must not clear the pointer or reset the statics
  // the newer one is using.
  if (g_engine == this) {
    g_engine = nullptr;
    // The game this engine ran is over: whatever it kept in statics goes back to a fresh start,
    // so the next engine is a new game.
    FreshStart::ResetAll();
  }
}

Engine& Engine::Get() { return *g_engine; }
bool Engine::Exists() { return g_engine != nullptr; }

GameObject* Engine::NewObject(const std::string& name, Transform* parent) {
  auto obj = std::make_unique<GameObject>(name);
  GameObject* raw = obj.get();
  // A child joins its parent's scene, which may be the persistent one; without a parent, or when
  // the parent has no scene, the object goes to the active scene.
  Scene* scene = parent ? parent->gameObject().scene() : active_.get();
  if (!scene) scene = active_.get();
  scene->Adopt(std::move(obj));
  if (parent) {
    raw->transform().parent_ = parent;
    parent->children_.push_back(&raw->transform());
    raw->transform().MarkDirty();
  } else {
    scene->AddRoot(raw);
  }
  // Taken after linking, because activity in the hierarchy depends on the parent.
  raw->liveActive_ = raw->activeInHierarchy();
  return raw;
}

void Engine::RegisterLive(Component* c) {
  // New components go at the end and never into a hole, so slot numbers held by a running step
  // loop cannot come to mean another component.
  c->updateSlot_ = static_cast<int>(live_.size());
  live_.push_back(c);
  ++liveVersion_;
}

// Gives the slots of live components that have not left this step to the base class. The list is
// cached per step and rebuilt only when a component was registered, the array was compacted, or
// some component learned a new base step. A new component is therefore called once, and drops out
// if the base version ran.
const std::vector<std::uint32_t>& Engine::SlotsFor(int step, std::uint8_t bit) {
  StepSlots& s = stepSlots_[step];
  if (s.liveVersion != liveVersion_ || s.learned != Component::baseStepsLearned_) {
    s.slots.clear();
    for (std::size_t i = 0; i < live_.size(); ++i)
      if (live_[i] && !(live_[i]->baseSteps_ & bit)) s.slots.push_back(static_cast<std::uint32_t>(i));
    s.liveVersion = liveVersion_;
    s.learned = Component::baseStepsLearned_;
  }
  return s.slots;
}
void Engine::UnregisterLive(Component* c) {
  if (c->updateSlot_ >= 0 && c->updateSlot_ < static_cast<int>(live_.size()) && live_[c->updateSlot_] == c) {
    // The slot is nulled, not erased, so the other slot numbers stay valid during a step loop. The
    // version is left alone because the loops skip nulls themselves.
    live_[c->updateSlot_] = nullptr;
    ++liveHoles_;
  }
  c->updateSlot_ = -1;
}
void Engine::QueueStart(Component* c) {
  if (c->startQueued_) return;
  c->startQueued_ = true;
  pendingStart_.push_back(c);
}

void Engine::Dequeue(Component* c) {
  if (!c->startQueued_) return;
  // Nulls the entry to keep positions stable for RunStarts, which may be partway through the list.
  for (auto& p : pendingStart_)
    if (p == c) p = nullptr;
  c->startQueued_ = false;
}

void Engine::CompactLive() {
  if (liveHoles_ == 0) return;
  std::size_t w = 0;
  for (std::size_t r = 0; r < live_.size(); ++r) {
    if (live_[r]) {
      // Each survivor learns its new slot: A, null, B becomes A, B, and B moves from 2 to 1.
      // Cached slot lists are now wrong, hence the version bump below. Must not run inside a step
      // loop.
      live_[r]->updateSlot_ = static_cast<int>(w);
      live_[w++] = live_[r];
    }
  }
  live_.resize(w);
  liveHoles_ = 0;
  ++liveVersion_;
}

void Engine::MarkDestroy(GameObject* obj, float delay) {
  if (!obj || obj->IsDestroying()) return;
  if (delay <= 0.f) {
    // Immediate destruction marks the whole subtree now, so Find skips it and repeated requests
    // return early, though the memory lives until the sweep. A delayed request marks nothing until
    // it falls due.
    obj->destroying_ = true;
    for (Transform* t : obj->transform().children()) MarkDestroy(&t->gameObject(), 0.f);
  }
  // Due time is in scaled game time: at time 2 with delay 0.5 the entry is due at 2.5, and it
  // waits while timeScale is 0.
  destroyQueue_.push_back({Ref<GameObject>(obj), Ref<Component>(), Time::time + std::max(0.f, delay)});
}
void Engine::MarkDestroy(Component* c, float delay) {
  if (!c || c->IsDestroying()) return;
  if (delay <= 0.f) c->destroying_ = true;
  destroyQueue_.push_back({Ref<GameObject>(), Ref<Component>(c), Time::time + std::max(0.f, delay)});
}

void Engine::DestroyNow(GameObject* obj) {
  // Children first so a parent's OnDestroy sees its children gone, as a sweep would.
  std::vector<Transform*> kids = obj->transform().children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) DestroyNow(&(*it)->gameObject());
  obj->destroying_ = true;
  // All components are disabled before the first OnDestroy, so none of them sees a sibling still
  // live.
  for (auto& c : obj->components_) {
    c->SetEnabledState(false);
  }
  for (auto& c : obj->components_) {
    Dequeue(c.get());
    routines_->StopAll(c.get());
    // Components that never had Awake get no OnDestroy.
    if (c->awoken_) c->OnDestroy();
    c->destroying_ = true;
  }
  obj->transform().DetachFromParent();
  if (Scene* s = obj->scene_) {
    // Release hands over ownership, and the reset frees the object; obj must not be used after
    // this.
    auto owned = s->Release(obj);
    owned.reset();
  }
}

void Engine::Sweep() {
  if (destroyQueue_.empty()) return;
  std::vector<Pending> due;
  std::vector<Pending> later;
  for (auto& p : destroyQueue_) (p.at <= Time::time ? due : later).push_back(p);
  // The queue is replaced before any callback runs, so a destroy requested from OnDestroy joins
  // the next sweep and does not disturb this one.
  destroyQueue_ = std::move(later);
  // Every due component is shut down before any is freed: two components of one object destroyed
  // in the same frame are both marked, and freeing the first one's marked siblings with it would
  // leave the second registered for updates after it is gone.
  std::vector<Ref<GameObject>> owners;
  for (auto& p : due) {
    if (Component* c = p.comp.Get()) {
      c->destroying_ = false;
      c->SetEnabledState(false);
      routines_->StopAll(c);
      if (c->awoken_) c->OnDestroy();
      c->destroying_ = true;
      Dequeue(c);
      owners.emplace_back(&c->gameObject());
    }
  }
  for (auto& o : owners)
    if (GameObject* g = o.Get()) g->RemoveDestroyedComponents();
  // Objects follow single components. A child queued with its parent may already be gone by its
  // turn, which is why the reference is resolved here.
  for (auto& p : due) {
    if (GameObject* o = p.obj.Get()) DestroyNow(o);
  }
}

// Only the active scene is torn down; objects in the persistent scene live on. Modules hear of the
// unload while the old objects still exist.
void Engine::ReplaceActiveScene(std::unique_ptr<Scene> scene) {
  for (auto& m : modules_) m->OnSceneUnloading(*active_);
  std::vector<GameObject*> roots = active_->rootObjects();
  for (GameObject* r : roots) DestroyNow(r);
  // Objects created during teardown (rare) go with the old scene.
  active_ = std::move(scene);
  CompactLive();
}

void Engine::ForEachObject(const std::function<void(GameObject&)>& fn) {
  active_->ForEach(fn);
  persistent_->ForEach(fn);
}

GameObject* Engine::Find(const std::string& name) {
  GameObject* found = nullptr;
  ForEachObject([&](GameObject& g) {
    // The first match wins, and the active scene is visited before the persistent one. Inactive
    // and dying objects are not found.
    if (!found && g.name == name && g.activeInHierarchy() && !g.IsDestroying()) found = &g;
  });
  return found;
}

void Engine::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  for (auto& m : modules_) m->OnApplicationPause(paused);
  // References are gathered before any callback, since a callback may create or destroy objects;
  // one that no longer resolves is skipped.
  std::vector<Ref<Component>> all;
  ForEachObject([&](GameObject& g) {
    for (auto& c : g.components()) all.emplace_back(c.get());
  });
  for (auto& r : all)
    if (Component* c = r.Get()) c->OnApplicationPause(paused);
}

void Engine::Quit() {
  if (quit_) return;
  // Set before the callbacks, so a Quit called from OnApplicationQuit returns at once.
  quit_ = true;
  std::vector<Ref<Component>> all;
  ForEachObject([&](GameObject& g) {
    for (auto& c : g.components()) all.emplace_back(c.get());
  });
  for (auto& r : all)
    if (Component* c = r.Get()) c->OnApplicationQuit();
}

void Engine::FixedStep() {
  Time::inFixedStep = true;
  float savedDelta = Time::deltaTime;
  // Scripts that read deltaTime during a fixed step get the fixed one; the frame's value is put
  // back at the end.
  Time::deltaTime = Time::fixedDeltaTime;
  {
    PhaseTimer scripts(FramePhase::Scripts);
    // Slots taken now: components enabled during the step wait for the next one.
    const std::vector<std::uint32_t>& slots = SlotsFor(0, Component::kBaseFixedUpdate);
    for (std::size_t k = 0; k < slots.size(); ++k)
      if (Component* c = live_[slots[k]]; c && c->started_ && !(c->baseSteps_ & Component::kBaseFixedUpdate))
        Component::Guarded(c, "FixedUpdate", [c] { c->FixedUpdate(); });
    routines_->Run(RoutinePhase::FixedStep);
  }
  EachModule([](EngineModule& m) { m.PhysicsStep(Time::fixedDeltaTime); });
  Time::fixedTime += Time::fixedDeltaTime;
  Time::deltaTime = savedDelta;
  Time::inFixedStep = false;
}

void Engine::RunStarts() {
  // Starts queued while starting (a Start that adds components) run in the same pass.
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c) continue;
    // Cleared before the checks, so a component disabled before its Start can be queued again when
    // it is next enabled.
    c->startQueued_ = false;
    if (c->IsDestroying() || c->started_ || !c->live_) continue;
    // Set before the call, so a Start that throws is not run a second time.
    c->started_ = true;
    Component::Guarded(c, "Start", [c] { c->Start(); });
  }
  pendingStart_.clear();
}

void Engine::Frame(float realDelta) {
  // A long hitch is cut to maximumDeltaTime and a negative delta counts as 0. Only
  // realtimeSinceStartup takes in the full length of the hitch.
  Time::unscaledDeltaTime = std::min(std::max(realDelta, 0.f), Time::maximumDeltaTime);
  Time::deltaTime = Time::unscaledDeltaTime * Time::timeScale;
  Time::unscaledTime += Time::unscaledDeltaTime;
  Time::realtimeSinceStartup += std::max(realDelta, 0.f);
  Time::time += Time::deltaTime;
  ++Time::frameCount;
  const auto frameStart = Clock::now();
  frameTimes_ = {};

  EachModule([](EngineModule& m) { m.BeginFrame(); });

  fixedAccumulator_ += Time::deltaTime;
  int steps = 0;
  // Caps the catch-up work: a maximum of 0.25 with steps of 0.1 allows 3. A large timeScale can
  // ask for more than that.
  const int maxSteps = static_cast<int>(Time::maximumDeltaTime / Time::fixedDeltaTime) + 1;
  // With steps of 0.02, a delta of 0.05 runs two and carries 0.01 over. The small tolerance lets a
  // step run when rounding leaves the sum just short.
  while (fixedAccumulator_ >= Time::fixedDeltaTime - 1e-6f && steps < maxSteps) {
    fixedAccumulator_ -= Time::fixedDeltaTime;
    FixedStep();
    ++steps;
  }
  // At the cap the remaining time is dropped, so a slow frame does not pile up steps for the next
  // ones.
  if (steps == maxSteps) fixedAccumulator_ = 0.f;
  // The carried fraction of a step: 0.01 left of 0.02 gives 0.5. The clamp covers the slightly
  // negative rest the tolerance can leave.
  Time::fixedAlpha = std::clamp(fixedAccumulator_ / Time::fixedDeltaTime, 0.f, 1.f);
  EachModule([](EngineModule& m) { m.AfterFixedSteps(); });

  {
    PhaseTimer scripts(FramePhase::Scripts);
    // Runs before the slots are taken, so a component started here gets its first Update in the
    // same frame.
    RunStarts();
    // Slots taken now: components enabled during the step wait for the next one.
    const std::vector<std::uint32_t>& slots = SlotsFor(1, Component::kBaseUpdate);
    for (std::size_t k = 0; k < slots.size(); ++k)
      if (Component* c = live_[slots[k]]; c && c->started_ && !(c->baseSteps_ & Component::kBaseUpdate))
        Component::Guarded(c, "Update", [c] { c->Update(); });
    routines_->Run(RoutinePhase::Update);
  }
  EachModule([](EngineModule& m) { m.UpdateTweens(Time::deltaTime, Time::unscaledDeltaTime); });
  {
    PhaseTimer scripts(FramePhase::Scripts);
    // Slots taken now: components enabled during the step wait for the next one.
    const std::vector<std::uint32_t>& slots = SlotsFor(2, Component::kBaseLateUpdate);
    for (std::size_t k = 0; k < slots.size(); ++k)
      if (Component* c = live_[slots[k]]; c && c->started_ && !(c->baseSteps_ & Component::kBaseLateUpdate))
        Component::Guarded(c, "LateUpdate", [c] { c->LateUpdate(); });
  }
  EachModule([](EngineModule& m) { m.Render(); });
  {
    PhaseTimer scripts(FramePhase::Scripts);
    routines_->Run(RoutinePhase::EndOfFrame);
  }
  EachModule([](EngineModule& m) { m.EndFrame(); });

  {
    PhaseTimer other(FramePhase::Other);
    // The sweep comes first because it opens holes, which compaction then closes while no step
    // loop holds slot numbers. A scene load follows, when no component callback is on the stack.
    Sweep();
    CompactLive();
    sceneManager_.DoPendingLoad(*this);
    for (auto& o : active_->objects_) o->transform().hasChanged = false;
  }
  frameTimes_.total = Since(frameStart);
  // Keeps the finished measurement, since frameTimes_ is cleared and refilled during the next
  // frame.
  lastFrameTimes_ = frameTimes_;
  if (frameTimes_.total > slowFrameSeconds)
    Log::Debug("slow frame ", Time::frameCount, ": ", frameTimes_.Describe());
}

void Engine::RunFrames(int n, float dt) {
  for (int i = 0; i < n && !quit_; ++i) Frame(dt);
}

bool Engine::RunUntil(const std::function<bool()>& pred, int maxFrames, float dt) {
  for (int i = 0; i < maxFrames; ++i) {
    if (pred()) return true;
    Frame(dt);
  }
  // The condition is tested before each frame and once more after the last, so a maxFrames of 0
  // still checks it once.
  return pred();
}

}  // namespace rb
