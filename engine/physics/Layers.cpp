// Layer names and the collision matrix.
#include <array>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/FreshStart.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"

namespace rb {

// Keeps one global table of 32 layer names and a symmetric bit matrix of the layer pairs that
// don't collide. A layer asset is checked in OnLoaded, and Apply then copies it over both globals.
// The first name lookup pulls in the default asset through EnsureLayersLoaded, if it exists. Each
// path that writes the matrix also raises a version number, so a cached copy can be recognised as
// stale.
RB_FRESH_START(PhysicsSettings) {
  Physics::ResetSettings();
}

namespace {
const std::array<std::string, 32> kBuiltInNames = {"Default", "TransparentFX", "IgnoreRaycast", "", "Water", "UI"};
std::array<std::string, 32> g_names = kBuiltInNames;
std::array<std::uint32_t, 32> g_ignore{};  // bit b of g_ignore[a]: layers a and b never collide
std::uint32_t g_matrixVersion = 1;
bool g_loadTried = false;
}  // namespace

namespace physics_detail {
std::uint32_t CollisionMatrixVersion() { return g_matrixVersion; }
// The stored bits mean "ignore", so the complement gives the layers that do collide. The index
// wraps instead of failing: 32 reads layer 0.
std::uint32_t CollidingLayers(int layer) { return ~g_ignore[static_cast<std::size_t>(layer & 31)]; }
void EnsureLayersLoaded() {
  if (g_loadTried) return;
  // Set before loading, because Apply looks names up and would re-enter here; it also means a
  // failed load is logged once, not on every lookup.
  g_loadTried = true;
  if (!AssetDatabase::Exists("physics/layers.json")) return;
  try {
    Physics::LoadLayers();
  } catch (const AssetError& e) {
    Log::Error(e.what());
  }
}
}  // namespace physics_detail

void PhysicsLayers::Reflect(Fields& f) {
  f("names", names);
  f("ignore", ignore);
  f("notes", notes);
}

void PhysicsLayers::OnLoaded() {
  if (names.size() > 32) throw AssetError(assetPath, "/names", "at most 32 layers");
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t k = 0; k < i; ++k)
      if (!names[i].empty() && names[i] == names[k])
        throw AssetError(assetPath, "/names/" + std::to_string(i), "layer name \"" + names[i] + "\" is used twice");
  for (std::size_t i = 0; i < ignore.size(); ++i) {
    if (ignore[i].size() != 2)
      throw AssetError(assetPath, "/ignore/" + std::to_string(i), "expected a pair of layer names");
    for (std::size_t k = 0; k < 2; ++k) {
      auto it = std::find(names.begin(), names.end(), ignore[i][k]);
      // Unused slots hold "", so find would accept an empty name; it is rejected explicitly.
      if (ignore[i][k].empty() || it == names.end())
        throw AssetError(assetPath, "/ignore/" + std::to_string(i) + "/" + std::to_string(k),
                         "unknown layer \"" + ignore[i][k] + "\"");
    }
  }
}

void PhysicsLayers::Apply() const {
  // The whole table is replaced: slots past the end of the list become empty and keep no built-in
  // name.
  for (std::size_t i = 0; i < 32; ++i) g_names[i] = i < names.size() ? names[i] : std::string();
  g_ignore.fill(0);
  for (const auto& pair : ignore) {
    int a = LayerMask::NameToLayer(pair[0]);
    int b = LayerMask::NameToLayer(pair[1]);
    if (a >= 0 && b >= 0) Physics::IgnoreLayerCollision(a, b, true);
  }
  ++g_matrixVersion;
}

void Physics::LoadLayers(const std::string& path) {
  AssetDatabase::Load<PhysicsLayers>(path)->Apply();
  g_loadTried = true;  // a failed load leaves the default asset to be tried later
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Error("Physics::IgnoreLayerCollision: layer out of range (", a, ", ", b, ")");
    return;
  }
  if (ignore) {
    // Both directions are written so either layer's row gives the same answer: for layers 4 and 5,
    // row 4 gains bit 5 (32) and row 5 gains bit 4 (16).
    g_ignore[static_cast<std::size_t>(a)] |= 1u << b;
    g_ignore[static_cast<std::size_t>(b)] |= 1u << a;
  } else {
    g_ignore[static_cast<std::size_t>(a)] &= ~(1u << b);
    g_ignore[static_cast<std::size_t>(b)] &= ~(1u << a);
  }
  ++g_matrixVersion;
}

void Physics::ResetSettings() {
  gravity = {0.f, -9.81f, 0.f};
  defaultSolverIterations = 10;
  defaultSolverVelocityIterations = 1;
  queriesHitTriggers = true;
  g_names = kBuiltInNames;
  g_ignore.fill(0);
  g_loadTried = false;
  ++g_matrixVersion;  // worlds that cached the old matrix refresh their filters
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (g_ignore[static_cast<std::size_t>(a)] >> b) & 1u;
}

int LayerMask::NameToLayer(std::string_view name) {
  physics_detail::EnsureLayersLoaded();
  // Without this, "" would match the first unused slot.
  if (name.empty()) return -1;
  for (int i = 0; i < 32; ++i)
    if (g_names[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  physics_detail::EnsureLayersLoaded();
  if (layer < 0 || layer > 31) return {};
  return g_names[static_cast<std::size_t>(layer)];
}

// With the built-in names, "Default" and "UI" give 1 | 32 = 33. If no name is known the mask is 0,
// which selects no layer.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  int mask = 0;
  for (std::string_view n : names) {
    int l = NameToLayer(n);
    if (l < 0)
      Log::Warning("LayerMask::GetMask: unknown layer \"", std::string(n), "\"");
    else
      mask |= 1 << l;
  }
  return mask;
}

RB_ASSET(PhysicsLayers);

}  // namespace rb
