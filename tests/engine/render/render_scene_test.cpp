// Pixel checks of the GL renderer on small headless targets.
#include <cstdint>

#include <gmock/gmock.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/RenderFixture.h"
#include "engine/core/Log.h"
#include "engine/render/Effects.h"
#include "engine/render/MeshRenderer.h"

using namespace rb;
using rbtest::Brightness;
using rbtest::RenderTest;

namespace {

// The primitive's name serves twice, as the object's name and as the key for Mesh::Primitive. The
// renderer is returned so that a test can go on to change its flags, material or layer.
MeshRenderer* AddMesh(const char* primitive, const glm::vec3& pos, const glm::vec4& color, const glm::vec3& scale = glm::vec3(1)) {
  auto* go = CreateObject(primitive);
  go->transform().SetPosition(pos);
  go->transform().SetLocalScale(scale);
  auto* r = go->AddComponent<MeshRenderer>();
  r->mesh = Mesh::Primitive(primitive);
  r->material = Material::Make(color);
  return r;
}

}  // namespace

// The screen position comes from WorldToScreenPoint and the pixel is then read from the drawn
// image, so the projection maths and the renderer have to agree about which side is right.
TEST_F(RenderTest, RedCubeColoursTheCentreAndScreenRightIsTransformRight) {
  Camera* cam = MakeCamera({0, 0, -4}, {0, 0, 0});
  MakeLight({0.3f, -0.5f, 1.f});
  AddMesh("cube", {0, 0, 0}, {1, 0, 0, 1});
  AddMesh("sphere", {2, 0, 0}, {0, 1, 0, 1}, glm::vec3(0.8f));
  Frame();

  auto centre = Px(32, 32);
  EXPECT_GT(centre.r, 120);
  EXPECT_LT(centre.g, 40);
  EXPECT_LT(centre.b, 40);
  // The world is left-handed: +X is to the right of a camera looking down +Z.
  glm::vec3 s = cam->WorldToScreenPoint({2, 0, 0});
  EXPECT_GT(s.x, 48.f);
  EXPECT_NEAR(s.y, 32.f, 0.5f);
  // The third component is the distance along the view direction in world units, not a 0 to 1
  // depth: from z -4 to z 0 is 4.
  EXPECT_NEAR(s.z, 4.f, 1e-4f);
  // The pixel is looked up at the projected x, so a mirrored image would show background here
  // instead of the green sphere.
  auto right = Px(static_cast<int>(s.x), 32);
  EXPECT_GT(right.g, 100);
  EXPECT_LT(right.r, 40);
  EXPECT_EQ(Brightness(Px(2, 2)), 0) << "background must stay clear";
}

// Each point goes to the screen and back by two routes: a ray through the pixel, which has no
// depth, and ScreenToWorldPoint, which uses the depth kept in s.z.
TEST_F(RenderTest, ScreenPointToRayInvertsWorldToScreenPoint) {
  Camera* cam = MakeCamera({1, 2, -3}, {0, 0, 2});
  for (glm::vec3 world : {glm::vec3(0, 0, 2), glm::vec3(-1.5f, 0.5f, 4), glm::vec3(2, -1, 0.5f)}) {
    glm::vec3 s = cam->WorldToScreenPoint(world);
    Ray ray = cam->ScreenPointToRay(glm::vec2(s));
    glm::vec3 toPoint = world - ray.origin;
    // The dot product is the distance along the ray, and it must be positive because the points
    // lie in front of the camera. Taking that part away from toPoint leaves the sideways miss.
    // This works only while ray.direction has length 1, so the next check covers that as well.
    float along = glm::dot(toPoint, ray.direction);
    EXPECT_GT(along, 0.f);
    EXPECT_LT(glm::length(toPoint - ray.direction * along), 1e-3f) << "ray misses " << world.x << "," << world.y;
    EXPECT_LT(glm::distance(cam->ScreenToWorldPoint(s), world), 1e-3f);
  }
  // On the 64 x 64 target the position {32, 32} is the exact middle, so its ray has to match the
  // camera's forward axis.
  Ray centre = cam->ScreenPointToRay({32, 32});
  EXPECT_GT(glm::dot(centre.direction, cam->transform().forward()), 0.9999f);
}

// One scene is drawn seven times. The five cases in the middle turn off one switch each, so a
// failure names the switch that is ignored.
TEST_F(RenderTest, ShadowDarkensFloorAndEachSwitchRemovesIt) {
  struct Case {
    const char* name;
    bool lightShadows, cast, receive, global, camera, dark;
  };
  // The last case repeats the first to show that shadows come back after being off. It also leaves
  // the global RenderSettings::shadowsEnabled true when the loop ends.
  const Case cases[] = {
      {"all on", true, true, true, true, true, true},
      {"light shadows off", false, true, true, true, true, false},
      {"cube casts none", true, false, true, true, true, false},
      {"floor receives none", true, true, false, true, true, false},
      {"shadows off globally", true, true, true, false, true, false},
      {"camera skips shadows", true, true, true, true, false, false},
      {"all on again", true, true, true, true, true, true},
  };
  Camera* cam = MakeCamera({0, 6, -6}, {0, 0, 0});
  Light* light = MakeLight({0.f, -1.f, 0.0001f});  // straight down: the shadow lies under the cube
  MeshRenderer* floor = AddMesh("plane", {0, 0, 0}, {0.5f, 0.5f, 0.5f, 1});
  // The cube must not hide the floor point being measured. The line from the camera at {0, 6, -6}
  // to underCube is at z -2.5 when it reaches the cube's height of 2.5, well in front of the
  // cube's centre at z 0.
  MeshRenderer* cube = AddMesh("cube", {-1.5f, 2.5f, 0}, {1, 1, 1, 1});
  // The two points mirror each other in x, so they are equally far from the camera and from the
  // light's axis, and without a shadow they should look alike.
  const glm::vec3 underCube{-1.5f, 0.f, 0.f}, openFloor{1.5f, 0.f, 0.f};
  for (const Case& c : cases) {
    light->shadows = c.lightShadows;
    cube->castShadows = c.cast;
    floor->receiveShadows = c.receive;
    RenderSettings::shadowsEnabled = c.global;
    cam->renderShadows = c.camera;
    Frame();
    // Comparing against the lit floor of the same frame keeps the check free of absolute light
    // levels: with lit at 300, a shadowed point must be below 200, and an unshadowed one within 12
    // of 300.
    int shadowed = Brightness(PxAt(*cam, underCube)), lit = Brightness(PxAt(*cam, openFloor));
    if (c.dark)
      EXPECT_LT(shadowed, lit * 2 / 3) << c.name;
    else
      EXPECT_NEAR(shadowed, lit, 12) << c.name;
  }
}

// The grid has 300 * 300 = 90000 vertices. Row 219 starts at index 65700, so from there up every
// vertex is out of reach of a 16-bit index.
TEST_F(RenderTest, MeshWithMoreThan65536VerticesDrawsWith32BitIndices) {
  MakeCamera({0, 0, -2}, {0, 0, 0});
  // A 300 x 300 vertex grid covering the view; rows go bottom to top so the top rows use
  // indices far above 65535.
  const int n = 300;
  auto mesh = std::make_shared<Mesh>();
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Dividing by n - 1 makes the last vertex land exactly on the edge: x = 0 gives -2 and x =
      // 299 gives 2.
      mesh->positions.emplace_back(-2.f + 4.f * x / (n - 1), -2.f + 4.f * y / (n - 1), 0.f);
      // Rows 0 to 149 are blue and rows 150 to 299 green, so a pixel's colour tells which half of
      // the vertices it came from.
      mesh->colors32.push_back(PackColor(y < n / 2 ? glm::vec4(0, 0, 1, 1) : glm::vec4(0, 1, 0, 1)));
    }
  std::vector<std::uint32_t> idx;
  for (int y = 0; y + 1 < n; ++y)
    for (int x = 0; x + 1 < n; ++x) {
      // The corners run a, b along the lower edge of the cell and d, c along the upper one. For x
      // = 0, y = 1 they are a = 300, b = 301, c = 601, d = 600, giving two triangles that share
      // the diagonal a to c.
      std::uint32_t a = y * n + x, b = a + 1, c = a + n + 1, d = a + n;
      idx.insert(idx.end(), {a, c, b, a, d, c});
    }
  mesh->SetIndices(std::move(idx));
  mesh->RecalculateBounds();
  // The test has not set a format up to here. It stops if 32-bit indices are not in use, since the
  // pixel checks below would then say nothing about them.
  ASSERT_EQ(mesh->indexFormat, Mesh::IndexFormat::UInt32);
  auto* go = CreateObject("grid");
  auto* r = go->AddComponent<MeshRenderer>();
  r->mesh = mesh;
  r->material = Material::Make({1, 1, 1, 1}, true);
  // With both sides drawn, the winding of the hand-built triangles cannot make the grid vanish.
  r->material->doubleSided = true;
  Frame();
  EXPECT_GT(Px(32, 4).g, 200) << "top rows (indices above 65535) must draw";
  EXPECT_GT(Px(32, 60).b, 200);

  // Forcing 16-bit indices on it must not wrap into garbage: it is refused and logged.
  mesh->indexFormat = Mesh::IndexFormat::UInt16;
  // The renderer goes by the mesh's version, so without this call the changed format could go
  // unnoticed.
  mesh->MarkChanged();
  // The count is taken just before the frame, so the check below demands exactly one new error
  // from that frame.
  int errors = Log::Count(LogLevel::Error);
  Frame();
  EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
  EXPECT_THAT(Log::Last(), testing::HasSubstr("16-bit"));
  EXPECT_EQ(Brightness(Px(32, 4)), 0);
}

// Two coloured cubes are judged by their pixels, and 998 more bring the total to 1000, so that
// drawing them one by one would break the limit on draw calls.
TEST_F(RenderTest, InstancedCubesShowTheirColoursInFewDrawCalls) {
  MakeCamera({0, 0, -6}, {0, 0, 0});
  MakeLight({0, 0, 1});
  auto* go = CreateObject("cubes");
  auto* inst = go->AddComponent<CubeInstanceRenderer>();
  inst->Add(glm::translate(glm::mat4(1), {-1.5f, 0, 0}), {1, 0, 0, 1});
  inst->Add(glm::translate(glm::mat4(1), {1.5f, 0, 0}), {0, 0, 1, 1});
  // Many more far behind the camera's view direction do not add draw calls.
  for (int i = 0; i < 998; ++i) inst->Add(glm::translate(glm::mat4(1), {0, 0, -50.f - i}), {0, 1, 0, 1});
  Frame();
  auto left = Px(16, 32), right = Px(48, 32);
  EXPECT_GT(left.r, 120);
  EXPECT_LT(left.b, 40);
  EXPECT_GT(right.b, 120);
  EXPECT_LT(right.r, 40);
  EXPECT_LE(renderer_->stats().drawCalls, 4) << "1000 cubes in one shadow and one colour draw";
}

namespace {
// Shows a texture in a rectangle of the screen, as a UI image would.
struct TextureOverlay : UiOverlaySource {
  std::shared_ptr<Texture> tex;
  glm::vec4 rect;  // x, y, w, h in pixels
  // The default size of -1 by -1 leaves the image unclipped. The render target test draws with it,
  // while the clip test sets a real rectangle.
  glm::ivec4 clip{0, 0, -1, -1};
  // Vertices and indices are assigned, not appended, so the command can count from 0: its 6
  // indices form two triangles sharing the diagonal from top left to bottom right.
  void BuildDrawList(UiDrawList& out, int, int) override {
    float x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.z, y1 = rect.y + rect.w;
    glm::vec4 white(1);
    // uv (0,0) is the image's top left.
    out.vertices = {{{x0, y0}, {0, 0}, white}, {{x1, y0}, {1, 0}, white}, {{x1, y1}, {1, 1}, white}, {{x0, y1}, {0, 1}, white}};
    out.indices = {0, 1, 2, 0, 2, 3};
    out.commands.push_back({tex, 0, 6, clip});
  }
};
}  // namespace

// Two cameras split the scene by layer: the preview sees only layer 5 and draws into a texture,
// and the main camera sees everything else. The overlay then puts that texture in the top left
// quarter of the screen.
TEST_F(RenderTest, RenderTargetOfOneLayerShowsInTheUi) {
  Camera* mainCam = MakeCamera({0, 0, -4}, {0, 0, 0}, {0, 0, 0, 1});
  mainCam->cullingMask = ~(1u << 5);
  Camera* preview = MakeCamera({0, 0, -3}, {0, 0, 0}, {0, 0, 0.5f, 1});
  preview->cullingMask = 1u << 5;
  preview->targetTexture = MakeRenderTexture(32, 32);
  auto* cube = AddMesh("cube", {0, 0, 0}, {1, 1, 0, 1});
  cube->material->unlit = true;
  cube->gameObject().layer = 5;
  auto* marker = AddMesh("cube", {0, 0.9f, 0}, {1, 0, 1, 1}, glm::vec3(0.3f));  // top of the preview
  marker->material->unlit = true;
  marker->gameObject().layer = 5;
  // Being right of the centre keeps this cube clear of the overlay, which covers x 0 to 31.
  const glm::vec3 redPos{1.f, 0.8f, 0.f};
  AddMesh("cube", redPos, {1, 0, 0, 1}, glm::vec3(0.3f))->material->unlit = true;  // layer 0

  TextureOverlay ui;
  ui.tex = preview->targetTexture;
  ui.rect = {0, 0, 32, 32};
  AddUiOverlay(&ui);
  Frame();
  // AddUiOverlay was given a pointer to a local, so it is taken back before the ASSERT further
  // down, which could leave the test early.
  RemoveUiOverlay(&ui);

  // The preview camera must not become the main one, though both are present.
  EXPECT_EQ(Camera::main(), mainCam);
  auto shown = Px(16, 16);
  EXPECT_GT(shown.r, 200);
  EXPECT_GT(shown.g, 200);
  EXPECT_LT(shown.b, 40);
  // The preview clears to a blue of 0.5, about 128, while the main camera clears to black, so blue
  // in this corner comes from the texture.
  EXPECT_GT(Px(2, 2).b, 100) << "preview background";
  auto top = Px(16, 8);  // the image is shown upright: the marker above the cube stays above it
  EXPECT_GT(top.r, 200);
  EXPECT_LT(top.g, 60);
  EXPECT_GT(top.b, 200);
  // The main camera does not see layer 5, only the small red cube of layer 0.
  auto mainCentre = Px(48, 48);
  EXPECT_EQ(Brightness(mainCentre), 0);
  EXPECT_GT(PxAt(*mainCam, redPos).r, 200);
  EXPECT_LT(PxAt(*mainCam, redPos).g, 40);

  Image target;
  // Reading the texture back checks the preview camera by itself, without the overlay's placement
  // or orientation having a part in it.
  ASSERT_TRUE(renderer_->ReadTexture(*preview->targetTexture, target));
  EXPECT_EQ(target.width, 32);
  auto* t = target.At(16, 16);
  EXPECT_GT(t[0], 200);
  EXPECT_GT(t[1], 200);
}

TEST_F(RenderTest, UiClipRectLimitsDrawingAndTexturesUpload) {
  MakeCamera({0, 0, -4}, {0, 0, 0});
  auto tex = std::make_shared<Texture>();
  tex->image.Resize(2, 1);
  // Without filtering, the two texels stretch into flat blocks over the 64 pixel wide rectangle:
  // red for x 0 to 31, green for x 32 to 63.
  tex->linearFilter = false;
  std::uint8_t px[] = {255, 0, 0, 255, 0, 255, 0, 255};
  // The copy needs the Resize above to have made room for its 8 bytes, two texels of four
  // channels.
  std::copy(std::begin(px), std::end(px), tex->image.rgba.begin());
  TextureOverlay ui;
  ui.tex = tex;
  ui.rect = {0, 0, 64, 64};
  ui.clip = {0, 0, 64, 32};  // top half only
  AddUiOverlay(&ui);
  Frame();
  EXPECT_GT(Px(10, 10).r, 200);
  EXPECT_GT(Px(54, 10).g, 200);
  // This point is inside the image's rectangle but below the clip's lower edge at y 32.
  EXPECT_EQ(Brightness(Px(10, 50)), 0);
  // New pixels reach the GPU once the version changes.
  tex->image.At(0, 0)[2] = 255;
  tex->version++;
  Frame();
  EXPECT_GT(Px(10, 10).b, 200);
  RemoveUiOverlay(&ui);
}

// The line and the particle sit at y -1 and y 1, so each can be measured without the other in the
// way.
TEST_F(RenderTest, ParticlesLinesAndTrailsDraw) {
  Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
  auto* lineGo = CreateObject("line");
  auto* line = lineGo->AddComponent<LineRenderer>();
  line->points = {{-3, -1, 0}, {3, -1, 0}};
  line->width = 0.3f;
  line->startColor = line->endColor = {1, 1, 1, 1};
  auto* psGo = CreateObject("particles");
  psGo->transform().SetPosition({0, 1, 0});
  auto* ps = psGo->AddComponent<ParticleSystem>();
  ps->playOnAwake = false;
  // With neither speed nor gravity, the particle stays at the emitter however much time the frame
  // advances, and its pixel can be predicted.
  ps->startSpeed = 0.f;
  ps->gravity = 0.f;
  ps->startSize = 0.5f;
  ps->startColor = ps->endColor = {1, 0, 1, 1};
  ps->Emit(1);
  Frame();
  EXPECT_GT(Brightness(PxAt(*cam, {1, -1, 0})), 600);
  // Half of the width reaches down to y -1.15, so the sample at -1.4 must be background.
  EXPECT_EQ(Brightness(PxAt(*cam, {1, -1.4f, 0})), 0) << "the line is 0.3 wide";
  auto particle = PxAt(*cam, {0, 1, 0});
  EXPECT_GT(particle.r, 200);
  EXPECT_GT(particle.b, 200);
  EXPECT_LT(particle.g, 40);
}

// CPU side of particles: emission, lifetime, gravity, burst, stop.
TEST(ParticleSystem, EmitsAtRateFallsUnderGravityAndDies) {
  // No renderer is involved. The test calls Simulate itself, so the time that passes is exactly
  // the sum of its steps.
  Engine engine;
  auto* go = CreateObject("ps");
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->playOnAwake = false;
  ps->emissionRate = 10.f;
  ps->startLifetime = 1.f;
  ps->startSpeed = 0.f;
  ps->gravity = 10.f;
  ps->Play();
  for (int i = 0; i < 5; ++i) ps->Simulate(0.1f);
  // Five steps of 0.1 s at 10 particles per second make 5, and none has reached its 1 s lifetime.
  EXPECT_EQ(ps->particles().size(), 5u);
  EXPECT_LT(ps->particles().front().position.y, -0.1f);
  // At a gravity of 10, a speed beyond -4 means the front particle has been falling for more than
  // 0.4 s of the 0.5 s.
  EXPECT_LT(ps->particles().front().velocity.y, -4.f);
  ps->Stop();
  ps->Emit(20);  // a burst still works after stopping
  // Stop ends the emission but keeps the living particles: 5 + 20 = 25.
  EXPECT_EQ(ps->particles().size(), 25u);
  // One step just over the lifetime removes even the fresh burst. As emission is stopped too, the
  // system no longer counts as alive.
  ps->Simulate(1.01f);
  EXPECT_TRUE(ps->particles().empty());
  EXPECT_FALSE(ps->isAlive());
  ps->maxParticles = 3;
  ps->Emit(10);
  // The burst is cut at maxParticles, so 7 of the 10 are dropped.
  EXPECT_EQ(ps->particles().size(), 3u);
}

// The blue wall stands between two half-transparent red quads. The nearer one must mix with it,
// and the farther one must lose against the wall's depth.
TEST_F(RenderTest, TransparentDrawsBlendOverOpaqueAndHideBehindIt) {
  Camera* cam = MakeCamera({0, 0, -5}, {0, 0, 0});
  auto* wall = AddMesh("quad", {0, 0, 1}, {0, 0, 1, 1}, glm::vec3(3));
  wall->material->unlit = true;
  auto* front = AddMesh("quad", {-0.75f, 0, 0}, {1, 0, 0, 0.5f}, glm::vec3(1.2f));
  front->material->unlit = true;
  auto* hidden = AddMesh("quad", {0.75f, 0, 2}, {1, 0, 0, 0.5f}, glm::vec3(1.2f));
  hidden->material->unlit = true;
  // The test never sets this flag: the alpha of 0.5 passed to Material::Make has to turn it on.
  ASSERT_TRUE(front->material->transparent);
  Frame();
  auto blended = PxAt(*cam, {-0.75f, 0, 0});
  // Half of red 255 over half of blue 255 gives about 128 in both channels.
  EXPECT_NEAR(blended.r, 128, 8);
  EXPECT_NEAR(blended.b, 128, 8);
  // The line of sight through this point of the wall reaches z 2 at x 0.875, close to the hidden
  // quad's centre at 0.75, so only the depth test keeps red out.
  auto behind = PxAt(*cam, {0.75f, 0, 1});
  EXPECT_EQ(behind.r, 0);
  EXPECT_GT(behind.b, 250);
}

TEST_F(RenderTest, EditedMeshReuploadsAndFrameFollowsScreenSize) {
  MakeCamera({0, 0, -3}, {0, 0, 0});
  // The quad is copied so that recolouring it does not touch the mesh that Mesh::Quad() hands out.
  auto mesh = std::make_shared<Mesh>(*Mesh::Quad());
  mesh->colors.assign(mesh->positions.size(), glm::vec4(0, 1, 0, 1));
  mesh->MarkChanged();
  auto* go = CreateObject("q");
  go->transform().SetLocalScale(glm::vec3(2));
  auto* r = go->AddComponent<MeshRenderer>();
  r->mesh = mesh;
  r->material = Material::Make({1, 1, 1, 1}, true);
  Frame();
  EXPECT_GT(Px(32, 32).g, 250);
  // The colours change on the CPU only. The next frame must still be green because the version is
  // the same, and that shows the renderer does not upload the mesh each frame.
  mesh->colors.assign(mesh->positions.size(), glm::vec4(1, 0, 1, 1));
  Frame();
  EXPECT_GT(Px(32, 32).g, 250) << "no re-upload without a version change";
  mesh->MarkChanged();
  Frame();
  EXPECT_GT(Px(32, 32).r, 250);
  EXPECT_LT(Px(32, 32).g, 5);

  // The size changes between frames, so the next Frame has to draw and read back at 40 x 24, with
  // the quad still in the new middle.
  Screen::width = 40;
  Screen::height = 24;
  Frame();
  EXPECT_EQ(image_.width, 40);
  EXPECT_EQ(image_.height, 24);
  EXPECT_GT(Px(20, 12).r, 250);
}

TEST_F(RenderTest, TrailFollowsTheObjectAndFades) {
  Camera* cam = MakeCamera({0, 0, -6}, {0, 0, 0});
  auto* go = CreateObject("mover");
  go->transform().SetPosition({-2, 0, 0});
  auto* trail = go->AddComponent<TrailRenderer>();
  trail->time = 0.5f;
  trail->startWidth = trail->endWidth = 0.4f;
  trail->startColor = trail->endColor = {1, 1, 0, 1};
  // Nine frames move the object from x -2 to x 2 in steps of 0.5, taking about 0.3 s in all.
  for (int i = 0; i <= 8; ++i) {
    go->transform().SetPosition({-2.f + 0.5f * i, 0, 0});
    Frame();  // 1/30 s per frame: the whole path is younger than 0.5 s
  }
  EXPECT_GE(trail->trail().size(), 8u);
  auto mid = PxAt(*cam, {0, 0, 0});
  EXPECT_GT(mid.r, 200);
  EXPECT_GT(mid.g, 200);
  // Standing still for longer than its time, the trail shrinks to nothing.
  engine_->RunFrames(20);
  // One point may stay, since a single point spans no length to draw.
  EXPECT_LE(trail->trail().size(), 1u);
  Frame();
  EXPECT_EQ(Brightness(PxAt(*cam, {0, 0, 0})), 0);
}
