#include "tools/feel/Feel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/DataDir.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/services/Analytics.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiSystem.h"
#include "game/common/KeyValueStore.h"
#include "game/economy/Currency.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/gameflow/DestructProgress.h"
#include "game/root/ComposeGame.h"
#include "game/script/ScriptRunner.h"
#include "game/services/ServiceManager.h"
#include "game/voxel/BreakCallback.h"
#include "game/voxel/HybridRigidBody.h"
#include "game/voxel/VoxelObject.h"
#include "game/voxel/VoxelSeparation.h"

namespace feel {

using nlohmann::json;

namespace {

// Counts the loose cubes every model throws, whoever serves them (the room's pool installs its
// own thrower when it starts, so the counter wraps whatever is installed).
struct CubeCounter : rb::CubeThrower {
  rb::CubeThrower* inner = nullptr;
  rb::Ref<rb::Component> innerAlive;  // the wrapped thrower when it is a scene component (the pool)
  bool innerIsComponent = false;
  long count = 0;
  void ThrowCube(rb::VoxelObject& vo, const rb::ThrownCube& c) override {
    ++count;
    if (inner && (!innerIsComponent || innerAlive)) inner->ThrowCube(vo, c);
  }
  // Wraps whatever is installed now, unless that is this counter already.
  void Wrap() {
    if (rb::CubeThrower::Current() == this) return;
    inner = rb::CubeThrower::Current();
    auto* component = dynamic_cast<rb::Component*>(inner);
    innerIsComponent = component != nullptr;
    innerAlive = rb::Ref<rb::Component>(component);
    rb::CubeThrower::Install(this);
  }
};

struct Model {
  rb::Ref<rb::VoxelObject> object;
  std::string name;
  int initial = 0;
  bool destructible = false;
  float startMinY = 0.f;
};

// World bounds of everything an object's colliders cover (its own and its children's).
bool BoundsOf(const rb::GameObject& g, rb::Bounds& out) {
  bool any = false;
  glm::vec3 lo(0.f), hi(0.f);
  for (rb::Collider* c : g.GetComponentsInChildren<rb::Collider>()) {
    if (c->IsDestroying() || c->isTrigger()) continue;
    rb::Bounds b = c->bounds();
    if (b.extents == glm::vec3(0.f)) continue;
    lo = any ? glm::min(lo, b.min()) : b.min();
    hi = any ? glm::max(hi, b.max()) : b.max();
    any = true;
  }
  out.center = (lo + hi) * 0.5f;
  out.extents = (hi - lo) * 0.5f;
  return any;
}

// The lowest point a voxel model shows: its mesh's lowest vertex in the world. A tilted body's
// collider bounds reach well below what it shows (a convex hull's box turned with the body), so
// they would report a plant lying on the floor as sunk into it.
bool LowestShown(rb::VoxelObject& v, float& out) {
  rb::GameObject* model = v.VoxelModel();
  auto* r = model ? model->GetComponent<rb::MeshRenderer>() : nullptr;
  if (!r || !r->mesh || r->mesh->positions.empty()) return false;
  const glm::mat4& m = model->transform().localToWorldMatrix();
  out = 1e9f;
  for (const auto& p : r->mesh->positions) out = std::min(out, (m * glm::vec4(p, 1.f)).y);
  return true;
}

// One fresh game on the game's own build list: the menu, then the living room.
class Game {
 public:
  explicit Game(const std::string& scratch) {
    using namespace rb;
    Screen::width = 1280;
    Screen::height = 720;
    std::filesystem::create_directories(scratch);
    SetDataDir(scratch);
    analytics_.CheckDependencies({});
    engine_ = std::make_unique<Engine>();
    GameConfig config;  // the game as it composes itself
    config.store = &store_;
    config.analytics = &analytics_;
    ComposeGame(*engine_, config);
    engine_->scenes().LoadBuildList(AssetDatabase::Resolve("scenes/build.json"));
    runner_ = std::make_unique<ScriptRunner>(*engine_, scratch);
    runner_->SetFrameObserver([this] { OnFrame(); });
    cutsSeen_ = VoxelSeparation::OnPiecesCut.Connect([this](VoxelObject&, int) { ++cuts_; });
    // A player comes to the room through the menu, some seconds after the game started. The drop
    // countdown runs from the game's start plus a random 0 to 5 s drawn when the room starts, so a
    // room opened in the game's first 8 s may pay nothing for its first batch, which would leave
    // one-shot sessions with no coins.
    // Every weapon is measured, bought or not.
    Play({{{"ownAll", true}}, {{"load", 0}}, {{"wait", 8.5}}, {{"load", 1}}, {{"frames", 15}}});
    Survey();
    if (std::getenv("FEEL_WHERE"))  // where each model shows on screen, for writing scripts
      for (const Model& m : models_)
        if (rb::Bounds b; m.object && BoundsOf(m.object->gameObject(), b))
          std::fprintf(stderr, "%-16s %s\n", m.name.c_str(), Screen(b.center).dump().c_str());
  }
  ~Game() {
    cutsSeen_.Disconnect();
    runner_.reset();
    engine_.reset();  // the game's state goes with it
  }

  void Play(const json& commands) { runner_->Run(rb::Script::Parse(json{{"seed", seed}, {"commands", commands}}.dump(), "feel")); }
  // A script file, minus a first command that loads the room already loaded.
  void PlayFile(const std::string& path) {
    rb::Script script = rb::Script::Load(path);
    auto& c = script.commands;
    if (!c.empty() && c.front().kind == rb::ScriptCommand::Kind::Load && c.front().number == 1) c.erase(c.begin());
    runner_->Run(script);
  }

  rb::GameObject* Find(const std::string& name) const {
    rb::GameObject* g = engine_->Find(name);
    if (!g) throw std::runtime_error("the living room has no \"" + name + "\"");
    return g;
  }
  rb::Bounds Bounds(const std::string& name) const {
    rb::Bounds b;
    if (!BoundsOf(*Find(name), b)) throw std::runtime_error("\"" + name + "\" has no collider");
    return b;
  }
  // Where a world point shows on screen, 0..1 with 0,0 top left (as scripts write points).
  static json Screen(const glm::vec3& world) {
    glm::vec3 p = rb::Camera::main()->WorldToScreenPoint(world);
    float x = std::clamp(p.x / float(rb::Screen::width), 0.f, 1.f);
    float y = std::clamp(p.y / float(rb::Screen::height), 0.f, 1.f);
    return json::array({x, y});
  }
  // A point on the model's face toward the camera, at fractions of its bounds (0..1 each).
  json On(const std::string& name, float fx, float fy) const {
    rb::Bounds b = Bounds(name);
    glm::vec3 lo = b.min(), hi = b.max();
    // Along the model's longer side on the floor; the near half of the other, toward the camera.
    glm::vec3 cam = rb::Camera::main()->transform().position();
    bool alongX = hi.x - lo.x >= hi.z - lo.z;
    glm::vec3 p = b.center;
    if (alongX)
      p.z = cam.z < p.z ? lo.z + (p.z - lo.z) * 0.5f : hi.z - (hi.z - p.z) * 0.5f;
    else
      p.x = cam.x < p.x ? lo.x + (p.x - lo.x) * 0.5f : hi.x - (hi.x - p.x) * 0.5f;
    if (alongX)
      p.x = lo.x + (hi.x - lo.x) * fx;
    else
      p.z = lo.z + (hi.z - lo.z) * fx;
    p.y = lo.y + (hi.y - lo.y) * fy;
    return Screen(p);
  }

  // ---- what the session did
  long VoxelsDestroyed() const {
    long n = 0;
    for (const Model& m : models_) n += m.initial - Active(m);
    return n;
  }
  double Share(const std::string& name) const {
    for (const Model& m : models_)
      if (m.name == name) return m.initial > 0 ? double(m.initial - Active(m)) / m.initial : 0.0;
    throw std::runtime_error("no model \"" + name + "\"");
  }
  double RoomShare() const {
    long all = 0, gone = 0;
    for (const Model& m : models_)
      if (m.destructible) {
        all += m.initial;
        gone += m.initial - Active(m);
      }
    return all > 0 ? double(gone) / double(all) : 0.0;
  }
  // Models that were standing and now lie on the floor, lower than they stood.
  long Fallen() const {
    long n = 0;
    for (const Model& m : models_) {
      rb::VoxelObject* v = m.object.Get();
      rb::Bounds b;
      if (!v || v->IsDestroying() || !BoundsOf(v->gameObject(), b)) continue;
      float low = b.min().y;
      LowestShown(*v, low);
      if (std::getenv("FEEL_WHERE") && std::abs(low - m.startMinY) > 0.5f)
        std::fprintf(stderr, "moved %s from %.2f to %.2f (floor %.2f)\n", m.name.c_str(), m.startMinY, low, floorTop_);
      if (m.startMinY > floorTop_ + 2.f && low < m.startMinY - 2.f && low <= floorTop_ + 2.f) ++n;
    }
    return n;
  }
  void Fill(Row& r) const {
    r.voxels = VoxelsDestroyed();
    r.sofaShare = Share("Sofa");
    r.pieces = cuts_ + breaks_ + givenWay_;
    r.fallen = Fallen();
    r.cubes = cubes_.count;
    r.coins = rb::PlayerGlobalInfo::IsInitialized() ? rb::PlayerGlobalInfo::GetCurrency(rb::Currency::Coin) : 0;
    r.progress = rb::DestructProgress::Progress();
    r.roomShare = RoomShare();
  }
  // Lands every collision mesh now (before asking the physics what is where).
  void SettleColliders() { engine_->GetModule<rb::PhysicsWorld>()->CompletePendingCooks(); }
  // True when a ray from the camera through a screen point no longer meets the model.
  bool SeesThrough(const json& screenPoint, const std::string& name) {
    SettleColliders();
    rb::Ray ray = rb::Camera::main()->ScreenPointToRay(
        {screenPoint[0].get<float>() * float(rb::Screen::width), screenPoint[1].get<float>() * float(rb::Screen::height)});
    rb::RaycastHit hits[64];
    int n = rb::Physics::RaycastAll(ray.origin, ray.direction, 1000.f, hits, 64);
    rb::GameObject* target = engine_->Find(name);
    for (int i = 0; i < n; ++i)
      for (rb::Transform* t = hits[i].gameObject ? &hits[i].gameObject->transform() : nullptr; t; t = t->parent())
        if (&t->gameObject() == target) return false;
    return true;
  }

  std::function<void()> onFrame;  // a session's own per-frame look
  unsigned long long seed = 1;

 private:
  static int Active(const Model& m) {
    rb::VoxelObject* v = m.object.Get();
    return v && !v->IsDestroying() && !v->isDestroyed ? v->GetVoxelCount() : 0;
  }
  void Survey() {
    floorTop_ = -1e9f;
    engine_->activeScene().ForEach([&](rb::GameObject& g) {
      if (g.name == "Ground") {  // the floor's collision box
        rb::Bounds b;
        if (BoundsOf(g, b)) floorTop_ = std::max(floorTop_, b.max().y);
      }
      for (rb::VoxelObject* v : g.GetComponents<rb::VoxelObject>()) {
        Model m{rb::Ref<rb::VoxelObject>(v), g.name, v->initialVoxelCount, v->destructible, 0.f};
        rb::Bounds b;
        if (BoundsOf(g, b)) m.startMinY = b.min().y;
        LowestShown(*v, m.startMinY);
        models_.push_back(m);
      }
      for (rb::BreakCallback* c : g.GetComponents<rb::BreakCallback>()) c->onBreak.Add([this] { ++breaks_; });
      for (rb::HybridRigidBody* h : g.GetComponents<rb::HybridRigidBody>()) h->onDestroy.Add([this] { ++givenWay_; });
    });
    if (floorTop_ < -1e8f) throw std::runtime_error("the living room has no \"Ground\" (the floor's collider)");
  }
  void OnFrame() {
    cubes_.Wrap();
    if (onFrame) onFrame();
  }

  rb::MemoryKeyValueStore store_;
  rb::MemoryAnalytics analytics_;
  CubeCounter cubes_;  // outlives the engine, which may still throw while it tears down
  rb::Connection cutsSeen_;
  std::unique_ptr<rb::Engine> engine_;
  std::unique_ptr<rb::ScriptRunner> runner_;
  std::vector<Model> models_;
  float floorTop_ = 0.f;
  long cuts_ = 0, breaks_ = 0, givenWay_ = 0;
};

// Fractions across the sofa for aiming (left to right as the player sees it, bottom to top).
constexpr float kSofaLeft = 0.12f, kSofaRight = 0.88f;

Row Minigun(Game& g) {
  Row r{"minigun-sweep", "Minigun", 10};
  json left = g.On("Sofa", kSofaLeft, 0.45f), right = g.On("Sofa", kSofaRight, 0.45f);
  g.Play({{{"weapon", "Minigun"}},
          {{"sweep", {left, right}}, {"seconds", 5.0}},
          {{"sweep", {right, left}}, {"seconds", 5.0}},
          {{"release", true}},
          {{"wait", 3.0}}});
  g.Fill(r);
  r.measure = r.sofaShare;
  r.target = "sofa >= 40%";
  r.met = r.sofaShare >= 0.40;
  return r;
}

Row Shotgun(Game& g) {
  Row r{"shotgun-taps", "Shotgun", 10};
  json cmds = {{{"weapon", "Shotgun"}}};
  for (int i = 0; i < 10; ++i) {
    float fx = kSofaLeft + (kSofaRight - kSofaLeft) * float(i % 5) / 4.f;
    float fy = i < 5 ? 0.35f : 0.65f;
    cmds.push_back({{"tap", g.On("Sofa", fx, fy)}});
    cmds.push_back({{"wait", 0.9}});
  }
  cmds.push_back({{"wait", 2.0}});
  g.Play(cmds);
  g.Fill(r);
  r.measure = r.sofaShare;
  r.target = "sofa >= 25%";
  r.met = r.sofaShare >= 0.25;
  return r;
}

Row RocketAt(Game& g, const std::string& session, const std::string& model, float fy) {
  Row r{session, "Rocket", 1};
  g.Play({{{"weapon", "Rocket"}}, {{"tap", g.On(model, 0.5f, fy)}}, {{"wait", 5.0}}});
  g.Fill(r);
  return r;
}

Row RocketSofa(Game& g) {
  Row r = RocketAt(g, "rocket-sofa", "Sofa", 0.5f);
  r.measure = r.sofaShare;
  r.target = "sofa >= 20%";
  r.met = r.sofaShare >= 0.20;
  return r;
}

Row RocketBreaks(Game& g, const std::string& session, const std::string& model, float fy) {
  Row r = RocketAt(g, session, model, fy);
  r.measure = double(r.fallen);
  r.target = "a piece breaks off and lands";
  r.met = r.pieces >= 1 && r.fallen >= 1;
  return r;
}

Row SmgHeld(Game& g) {
  Row r{"smg-held", "SMG", 5};
  json at = g.On("Sofa", 0.5f, 0.3f);
  const double before = g.Share("Sofa");
  double start = -1, firstSecond = -1;
  g.onFrame = [&] {
    if (start < 0) return;
    if (firstSecond < 0 && rb::Time::time - start >= 1.0) firstSecond = g.Share("Sofa") - before;
  };
  g.Play({{{"weapon", "SMG"}}});
  start = rb::Time::time;
  g.Play({{{"hold", at}, {"seconds", 5.0}}, {{"release", true}}, {{"wait", 1.0}}});
  g.onFrame = nullptr;
  g.Fill(r);
  const double total = r.sofaShare - before;
  const bool through = g.SeesThrough(at, "Sofa");
  r.measure = firstSecond > 0 ? total / firstSecond : 0.0;
  r.target = "5 s >= 5x the first second, or through";
  r.met = r.measure >= 5.0 || through;
  if (through) r.target += " (through)";
  return r;
}

Row Nuke(Game& g) {
  Row r{"nuke", "Nuke", 1};
  g.Play({{{"weapon", "Nuke"}}, {{"tap", g.On("Rug", 0.5f, 0.5f)}}, {{"wait", 5.0}}});
  g.Fill(r);
  r.measure = r.roomShare;
  r.target = "room >= 80% in 5 s";
  r.met = r.roomShare >= 0.80;
  return r;
}

Row Demo(Game& g) {
  Row r{"demo-script", "mix", 0};
  double start = rb::Time::time, offer = -1;
  g.onFrame = [&] {
    if (offer < 0 && rb::DestructProgress::Progress() >= 0.25f) offer = rb::Time::time - start;
  };
  std::string path = rb::AssetDatabase::Resolve("scripts/demo.json");
  if (path.empty()) throw std::runtime_error("no scripts/demo.json");
  g.PlayFile(path);
  g.onFrame = nullptr;
  r.seconds = rb::Time::time - start;
  g.Fill(r);
  r.measure = offer;
  r.target = "room offer (25%) in <= 90 s";
  r.met = offer >= 0 && offer <= 90.0;
  return r;
}

struct Session {
  const char* name;
  unsigned long long seed;
  std::function<Row(Game&)> play;
};

const std::vector<Session>& Sessions() {
  static const std::vector<Session> all = {
      {"minigun-sweep", 101, Minigun},
      {"shotgun-taps", 102, Shotgun},
      {"rocket-sofa", 103, RocketSofa},
      {"rocket-lamp", 104, [](Game& g) { return RocketBreaks(g, "rocket-lamp", "Floor Lamp", 0.62f); }},
      {"rocket-table", 105, [](Game& g) { return RocketBreaks(g, "rocket-table", "Coffee Table", 0.25f); }},
      {"smg-held", 106, SmgHeld},
      {"nuke", 107, Nuke},
      {"demo-script", 0, Demo},
  };
  return all;
}

std::string Fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

}  // namespace

std::vector<std::string> SessionNames() {
  std::vector<std::string> out;
  for (const Session& s : Sessions()) out.push_back(s.name);
  return out;
}

Row PlaySession(const std::string& name, const std::string& scratchDir) {
  for (const Session& s : Sessions())
    if (name == s.name) {
      Game g(scratchDir);
      g.seed = s.seed;
      return s.play(g);
    }
  throw std::runtime_error("no session \"" + name + "\"");
}

std::string Fingerprint(const Row& r) {
  std::ostringstream o;
  o << r.session << ' ' << r.weapon << ' ' << Fixed(r.seconds, 3) << ' ' << r.voxels << ' ' << Fixed(r.sofaShare, 6) << ' '
    << r.pieces << ' ' << r.fallen << ' ' << r.cubes << ' ' << r.coins << ' ' << Fixed(r.progress, 6) << ' '
    << Fixed(r.roomShare, 6) << ' ' << Fixed(r.measure, 6) << ' ' << r.met;
  return o.str();
}

std::string Table(const std::vector<Row>& rows) {
  std::ostringstream o;
  char line[400];
  std::snprintf(line, sizeof line, "%-14s %-8s %6s %9s %7s %7s %7s %7s %6s %9s %7s  %-40s %s\n", "session", "weapon",
                "secs", "voxels", "sofa", "pieces", "fallen", "cubes", "coins", "progress", "room", "target", "");
  o << line;
  for (const Row& r : rows) {
    std::snprintf(line, sizeof line, "%-14s %-8s %6.1f %9ld %6.1f%% %7ld %7ld %7ld %6ld %8.1f%% %6.1f%%  %-40s %s (%s)\n",
                  r.session.c_str(), r.weapon.c_str(), r.seconds, r.voxels, r.sofaShare * 100.0, r.pieces, r.fallen,
                  r.cubes, r.coins, r.progress * 100.0, r.roomShare * 100.0, r.target.c_str(), r.met ? "met" : "MISSED",
                  Fixed(r.measure, 3).c_str());
    o << line;
  }
  return o.str();
}

}  // namespace feel
