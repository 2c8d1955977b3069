// Frame cost of the renderer at 1280x720 headless (Mesa's software rasterizer on machines
// without a GPU): a scene of about 50k triangles plus 1000 loose cubes with shadows, against
// the same scene without shadows and with the cubes drawn one renderer each.
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <string>
#include <memory>

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/platform/GlContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"

namespace {

// The static map is built on the first call and handed out by reference, so Run can write a result
// under its key and main can read it once the benchmarks are done.
std::map<std::string, double>& MsPerFrame() {
  static std::map<std::string, double> m;
  return m;
}

struct Scene {
  // The context is declared before the engine, so it is also destroyed after it.
  std::unique_ptr<rb::GlContext> gl;
  std::unique_ptr<rb::Engine> engine;
  rb::Renderer* renderer = nullptr;
  int triangles = 0;

  // On failure this returns before the engine or renderer exists, so renderer stays null and the
  // caller must not touch the scene. On success it has already run frames, ready for timing.
  bool Build(bool shadows, bool instanced) {
    std::string err;
    gl = rb::CreateHeadlessGl(&err);
    if (!gl) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return false;
    }
    rb::Screen::width = 1280;
    rb::Screen::height = 720;
    engine = std::make_unique<rb::Engine>();
    renderer = engine->AddModule<rb::Renderer>();
    rb::RenderSettings::shadowsEnabled = shadows;
    // Lets a run try another shadow map size without a rebuild; when the variable is unset the
    // current size stays as it is.
    if (const char* s = std::getenv("RUBBLE_SHADOW_MAP")) rb::RenderSettings::shadowMapSize = std::atoi(s);
    auto* cam = rb::CreateObject("cam");
    cam->transform().SetPosition({0, 9, -18});
    cam->transform().LookAt({0, 0, 2});
    cam->AddComponent<rb::Camera>();
    auto* sun = rb::CreateObject("sun");
    sun->transform().SetEulerAngles({50, -30, 0});
    sun->AddComponent<rb::Light>();
    auto* floor = rb::CreateObject("floor")->AddComponent<rb::MeshRenderer>();
    floor->mesh = rb::Mesh::Primitive("plane");
    floor->transform().SetLocalScale({3, 1, 3});
    // Ten dense spheres: about 50k triangles.
    auto sphere = rb::Mesh::Sphere(64, 40);
    // The balls stand in a row from x = -9 to x = 9 in steps of 2. They share one mesh, but each
    // has its own material, with green rising from 0.3 to 0.75.
    for (int i = 0; i < 10; ++i) {
      auto* r = rb::CreateObject("ball")->AddComponent<rb::MeshRenderer>();
      r->mesh = sphere;
      r->material = rb::Material::Make({0.8f, 0.3f + 0.05f * i, 0.2f, 1.f});
      r->transform().SetPosition({-9.f + 2.f * i, 1.f, -3.f});
      r->transform().SetLocalScale(glm::vec3(1.8f));
      triangles += static_cast<int>(sphere->triangleCount());
    }
    auto* cubes = rb::CreateObject("cubes");
    // A null inst selects the one-renderer-per-cube variant in the loop below.
    rb::CubeInstanceRenderer* inst = instanced ? cubes->AddComponent<rb::CubeInstanceRenderer>() : nullptr;
    auto cubeMat = rb::Material::Make({0.3f, 0.6f, 0.9f, 1.f});
    for (int i = 0; i < 1000; ++i) {
      // The index unfolds into 20 columns, 10 rows and 5 layers. For i = 437 the column is 17, the
      // row 1 and the layer 2, which gives the point (3.5, 1.25, 2.5).
      glm::vec3 p(-5.f + 0.5f * (i % 20), 0.25f + 0.5f * (i / 200), 2.f + 0.5f * ((i / 20) % 10));
      if (inst) {
        // The scale applies before the translation, so p itself is not shrunk. Position, size and
        // colour match the other branch; keep them equal, or the two variants no longer draw the
        // same cubes.
        inst->Add(glm::scale(glm::translate(glm::mat4(1.f), p), glm::vec3(0.45f)), {0.3f, 0.6f, 0.9f, 1.f});
      } else {
        auto* r = rb::CreateObject("cube")->AddComponent<rb::MeshRenderer>();
        r->mesh = rb::Mesh::Primitive("cube");
        r->material = cubeMat;
        r->transform().SetPosition(p);
        r->transform().SetLocalScale(glm::vec3(0.45f));
      }
      // Two triangles for each of six faces, counted in both variants so that their counters
      // agree. The floor is not counted.
      triangles += 12;
    }
    engine->RunFrames(2);  // uploads
    renderer->Finish();
    return true;
  }
  // The engine goes first, while the GL context its renderer worked with still exists. Both resets
  // do nothing on null, so a failed Build is fine too. The shadow switch is global and must not
  // leak out of this scene.
  ~Scene() {
    engine.reset();
    gl.reset();
    rb::RenderSettings::shadowsEnabled = true;
  }
};

void Run(benchmark::State& state, const char* key, bool shadows, bool instanced) {
  Scene s;
  if (!s.Build(shadows, instanced)) {
    state.SkipWithError("no headless GL");
    return;
  }
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    s.engine->RunFrames(1);
    s.renderer->Finish();
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The library may call a benchmark several times with growing iteration counts; each call
  // overwrites the key, so the last one counts. For example, 2400 ms over 20 iterations stores
  // 120.
  if (state.iterations() > 0) MsPerFrame()[key] = ms / static_cast<double>(state.iterations());
  state.counters["triangles"] = s.triangles;
  state.counters["drawCalls"] = s.renderer->stats().drawCalls;
}

// The key strings here must match the ones main looks up.
void BM_Frame50kTrisInstancedCubesShadows(benchmark::State& st) { Run(st, "full", true, true); }
void BM_Frame50kTrisInstancedCubesNoShadows(benchmark::State& st) { Run(st, "noShadows", false, true); }
void BM_Frame50kTrisCubeRenderersShadows(benchmark::State& st) { Run(st, "perCube", true, false); }

}  // namespace

BENCHMARK(BM_Frame50kTrisInstancedCubesShadows)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Frame50kTrisInstancedCubesNoShadows)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Frame50kTrisCubeRenderersShadows)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto& m = MsPerFrame();
  // Looking up a missing key inserts 0, so a benchmark that was filtered out or skipped fails the
  // checks below and its line is not printed.
  double full = m["full"], noShadow = m["noShadows"], perCube = m["perCube"];
  if (full > 0) {
    std::printf("wall ms/frame, 50k tris + 1000 instanced cubes + shadows at 1280x720: %.1f (target < 150)\n", full);
    if (noShadow > 0) std::printf("ratio shadows on / off: %.2f\n", full / noShadow);
    // Here the instanced time is the divisor, so a value above 1 means that instancing is cheaper.
    if (perCube > 0) std::printf("ratio one renderer per cube / instanced: %.2f\n", perCube / full);
  }
  return 0;
}
