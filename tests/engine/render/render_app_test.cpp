// The command line, the authored demo scene and the renderer without GL.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/RenderFixture.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "engine/platform/AppOptions.h"
#include "TestData.h"
#include "engine/render/Effects.h"
#include "engine/render/MeshRenderer.h"

using namespace rb;

TEST(AppOptions, ParsesFlagsAndRejectsBadValuesByName) {
  AppOptions o;
  std::string err;
  ASSERT_TRUE(ParseAppOptions({"--headless", "--frames", "12", "--width", "320", "--height", "200", "--screenshot",
                               "a.png", "--scene", "demo", "--data-dir", "/tmp/x", "--out", "o"},
                              o, &err))
      << err;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 12);
  EXPECT_EQ(o.width, 320);
  EXPECT_EQ(o.height, 200);
  EXPECT_EQ(o.screenshot, "a.png");
  EXPECT_EQ(o.scene, "demo");
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_EQ(o.outDir, "o");
  AppOptions pictures;
  ASSERT_TRUE(ParseAppOptions({"--room-pictures", "pics"}, pictures, &err)) << err;
  EXPECT_EQ(pictures.roomPictures, "pics");
  EXPECT_TRUE(pictures.headless) << "room pictures are drawn without a window";

  // Each row pairs a bad command line with text its error must contain: the flag, or the rejected
  // value itself. "12x" starts with a valid number, so parsing must consume the whole value, and
  // the sizes -5 and 0 are both refused.
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } bad[] = {
      {{"--frames"}, "--frames"},
      {{"--frames", "ten"}, "ten"},
      {{"--frames", "12x"}, "12x"},
      {{"--width", "-5"}, "--width"},
      {{"--height", "0"}, "--height"},
      {{"--screenshot"}, "--screenshot"},
      {{"--bogus"}, "--bogus"},
      {{"--room-pictures"}, "--room-pictures"},
  };
  for (const auto& b : bad) {
    // Fresh options and error text for each row, so a message left from an earlier row cannot
    // satisfy the check.
    AppOptions x;
    std::string e;
    EXPECT_FALSE(ParseAppOptions(b.args, x, &e)) << b.mentions;
    EXPECT_NE(e.find(b.mentions), std::string::npos) << e;
  }
}

TEST(RenderScenes, DemoSceneLoadsWithEveryElement) {
  Engine engine;
  engine.AddModule<NullRenderer>();
  // The build list has to be loaded first, because the scene is then asked for by its name.
  engine.scenes().LoadBuildList(AssetDatabase::Resolve("scenes/build.json"));
  ASSERT_GE(engine.scenes().sceneCountInBuildSettings(), 2);
  engine.scenes().LoadScene("demo");
  // Frames must run before the checks, which expect live particles and not just a configured
  // system.
  engine.RunFrames(3);
  ASSERT_NE(Camera::main(), nullptr);
  ASSERT_NE(Light::main(), nullptr);
  EXPECT_TRUE(Light::main()->shadows);
  int meshes = 0;
  // Only renderers that actually hold a mesh count; one whose mesh is null adds nothing.
  for (auto* r : MeshRenderer::all()) meshes += r->mesh ? 1 : 0;
  EXPECT_GE(meshes, 4);
  // The size is asserted before element 0 is read, here and for the particles and lines below, so
  // an absent element fails the test instead of reading past the end.
  ASSERT_EQ(CubeInstanceRenderer::all().size(), 1u);
  EXPECT_EQ(CubeInstanceRenderer::all()[0]->matrices.size(), 1000u);
  ASSERT_EQ(ParticleSystem::all().size(), 1u);
  EXPECT_TRUE(ParticleSystem::all()[0]->isPlaying());
  EXPECT_FALSE(ParticleSystem::all()[0]->particles().empty());
  ASSERT_EQ(LineRenderer::all().size(), 1u);
  EXPECT_GE(LineRenderer::all()[0]->points.size(), 2u);
}

TEST(RenderScenes, UnknownPrimitiveIsAnErrorNamingTheField) {
  Engine engine;
  try {
    BuildObjectFromJson(R"({"name": "x", "components": [{"type": "MeshRenderer", "primitive": "teapot"}]})",
                        "scenes/bad.json", nullptr);
    FAIL() << "expected an AssetError";
  } catch (const AssetError& e) {
    std::string what = e.what();
    EXPECT_NE(what.find("scenes/bad.json"), std::string::npos) << what;
    // The path points into the JSON: entry 0 of the components array, then its primitive field.
    EXPECT_NE(what.find("/components/0/primitive"), std::string::npos) << what;
    EXPECT_NE(what.find("teapot"), std::string::npos) << what;
  }
}

namespace {
// Records how often it was asked and with what size. It adds one empty command per call, so a
// renderer that used its list reports 1 and one that had no overlay reports 0.
struct CountingOverlay : UiOverlaySource {
  int calls = 0;
  glm::ivec2 size{0};
  void BuildDrawList(UiDrawList& out, int w, int h) override {
    ++calls;
    size = {w, h};
    out.commands.push_back({});
  }
};
}  // namespace

// Being both a module and an overlay, it can reach the renderer by two routes, which is what the
// double-asking check needs.
struct OverlayModule : EngineModule, CountingOverlay {};

TEST(NullRenderer, AsksUiOverlaysForTheirListsWithoutGl) {
  Engine engine;
  auto* r = engine.AddModule<NullRenderer>();
  CountingOverlay ui;
  AddUiOverlay(&ui);
  AddUiOverlay(&ui);  // once only
  engine.RunFrames(2);
  RemoveUiOverlay(&ui);
  engine.RunFrames(1);
  // Two frames with the overlay registered give two calls, although it was added twice; the third
  // frame runs after its removal and adds none.
  EXPECT_EQ(ui.calls, 2);
  EXPECT_EQ(ui.size, glm::ivec2(Screen::width, Screen::height));
  EXPECT_EQ(r->lastUiCommands(), 0);

  // The UI module is found among the engine's modules, and asked once even if also registered.
  auto* uiModule = engine.AddModule<OverlayModule>();
  AddUiOverlay(uiModule);
  engine.RunFrames(1);
  RemoveUiOverlay(uiModule);
  EXPECT_EQ(uiModule->calls, 1);
  EXPECT_EQ(r->lastUiCommands(), 1);
}

TEST(MeshData, PrimitivesFaceOutwardsAndValidateCatchesBadIndices) {
  for (const char* name : {"cube", "sphere", "plane", "cylinder"}) {
    auto m = Mesh::Primitive(name);
    ASSERT_TRUE(m) << name;
    EXPECT_EQ(m->Validate(), "") << name;
    glm::vec3 c = m->bounds.center();
    // A flat plane contains its own centre, so the dot product below would be 0 for every
    // triangle. Moving the reference point one unit down makes the test demand that the plane
    // faces up.
    if (std::string(name) == "plane") c.y -= 1.f;
    for (std::size_t t = 0; t < m->indices.size(); t += 3) {
      auto& p = m->positions;
      glm::vec3 a = p[m->indices[t]], b = p[m->indices[t + 1]], d = p[m->indices[t + 2]];
      // The cross product gives the normal implied by the index order. It must point the same way
      // as the line from the centre to the triangle's middle; the strict comparison also rejects
      // triangles without area.
      glm::vec3 n = glm::cross(b - a, d - a);
      ASSERT_GT(glm::dot(n, (a + b + d) / 3.f - c), 0.f) << name << " triangle " << t / 3;
    }
  }
  EXPECT_EQ(Mesh::Primitive("teapot"), nullptr);
  Mesh bad;
  bad.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // Three positions allow indices 0 to 2, so 3 is the first one out of range.
  bad.indices = {0, 1, 3};
  EXPECT_NE(bad.Validate().find("out of range"), std::string::npos);
  bad.indices = {0, 1};
  EXPECT_NE(bad.Validate().find("multiple of 3"), std::string::npos);
}

TEST(App, HeadlessRunWritesAPngScreenshotAndReportsUnwritablePaths) {
  if (const char* e = std::getenv("RUBBLE_NO_GL"); e && std::string(e) == "1") GTEST_SKIP() << "RUBBLE_NO_GL=1";
  // Screen is shared by the whole process, so its size is saved and put back once the block below
  // has destroyed the engine and the app.
  int savedW = Screen::width, savedH = Screen::height;
  {
    App app;
    // Declared after the app and therefore destroyed before it, so the app still exists while the
    // engine shuts down.
    Engine engine;
    AppConfig cfg;
    cfg.headless = true;
    cfg.width = 48;
    cfg.height = 32;
    std::string err;
    ASSERT_TRUE(app.Open(engine, cfg, &err)) << err;
    ASSERT_TRUE(app.headless());
    ASSERT_NE(app.renderer(), nullptr);
    // The renderer is also registered with the engine and can be found there by its base type.
    EXPECT_EQ(engine.GetModule<Renderer>(), app.renderer());
    auto* cam = CreateObject("cam")->AddComponent<Camera>();
    cam->backgroundColor = {1, 0, 0, 1};
    int frames = 0;
    app.Run(engine, 3, [&](int) { ++frames; });
    EXPECT_EQ(frames, 3);

    std::string dir = rbtest::ScratchDir("render-app");
    std::string path = dir + "/shot.png";
    ASSERT_TRUE(app.renderer()->SaveScreenshot(path));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The two sizes read below occupy bytes 16 to 23, so at least 24 bytes must be present before
    // indexing.
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // PNG stores numbers with the highest byte first. The casts to unsigned char matter where char
    // is signed: a byte of 128 or more would otherwise turn negative and spoil the higher bits. A
    // width of 48 is stored as 0, 0, 0, 48.
    auto be32 = [&](std::size_t at) {
      return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
             (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    EXPECT_EQ(be32(16), 48);  // IHDR width and height
    EXPECT_EQ(be32(20), 32);

    // The log's counter also holds errors from earlier work, so the check is for exactly one more,
    // not for a total.
    int errors = Log::Count(LogLevel::Error);
    EXPECT_FALSE(app.renderer()->SaveScreenshot(dir + "/missing/dir/shot.png"));
    EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
    EXPECT_NE(Log::Last().find("missing/dir/shot.png"), std::string::npos);
  }
  Screen::width = savedW;
  Screen::height = savedH;
}

TEST(RenderScenes, MeshRendererTakesAMaterialAssetAndTintsACopy) {
  std::string dir = rbtest::ScratchDir("render-material");
  std::filesystem::create_directories(dir + "/materials");
  std::ofstream(dir + "/materials/glass.json")
      << R"({"type": "Material", "color": "#ff000080", "transparent": true, "castShadows": false})";
  std::ofstream(dir + "/materials/broken.json") << R"({"type": "Material", "color": "blue-ish"})";
  auto savedRoots = AssetDatabase::Roots();
  AssetDatabase::SetRoots({dir});
  // Cleared on entry so that nothing cached under the previous roots is used, and again at the end
  // so that the scratch materials do not reach later tests.
  AssetDatabase::Clear();
  {
    Engine engine;
    auto* plain = BuildObjectFromJson(
        R"({"name": "a", "components": [{"type": "MeshRenderer", "primitive": "cube", "materialAsset": "materials/glass.json"}]})",
        "scenes/t.json", nullptr);
    auto* tinted = BuildObjectFromJson(
        R"({"name": "b", "components": [{"type": "MeshRenderer", "primitive": "cube", "materialAsset": "materials/glass.json", "color": [0.5, 1, 1, 1]}]})",
        "scenes/t.json", nullptr);
    const Material& m = plain->GetComponent<MeshRenderer>()->EffectiveMaterial();
    EXPECT_TRUE(m.transparent);
    EXPECT_FALSE(m.castShadows);
    // The last two hex digits are alpha: 80 is 128, which gives 128 / 255, about 0.502.
    EXPECT_NEAR(m.color.a, 128.f / 255.f, 1e-3f);
    const Material& t = tinted->GetComponent<MeshRenderer>()->EffectiveMaterial();
    // Both objects name the same asset, but the one with its own colour must get a separate
    // material; tinting in place would turn the plain cube's red from 1 to 0.5 too.
    EXPECT_NE(&t, &m);
    EXPECT_NEAR(t.color.r, 0.5f, 1e-3f);
    EXPECT_NEAR(m.color.r, 1.f, 1e-3f) << "the shared material must stay untouched";
    try {
      BuildObjectFromJson(R"({"name": "c", "components": [{"type": "MeshRenderer", "materialAsset": "materials/broken.json"}]})",
                          "scenes/t.json", nullptr);
      ADD_FAILURE() << "expected an AssetError";
    } catch (const AssetError& e) {
      // The error must name the material file that holds the bad colour, not the scene text that
      // refers to it.
      EXPECT_NE(std::string(e.what()).find("materials/broken.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("/color"), std::string::npos) << e.what();
    }
  }
  AssetDatabase::SetRoots(savedRoots);
  AssetDatabase::Clear();
}
