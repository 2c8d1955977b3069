/*
 * Draws the scene with OpenGL 3.3: for each active camera an optional shadow map, then opaque
 * meshes, instanced cubes, blended meshes and effects, with the UI overlays on top at the end.
 * Everything for the screen goes into an offscreen target, which is then stretched onto the window
 * or read back for screenshots. Meshes and textures are uploaded on first use and cached by
 * address, with weak pointers and version counters deciding when a GPU copy is stale. GL state
 * carries over from one pass to the next, so the order of the passes matters. A second renderer
 * makes no GL calls and just builds the UI lists and counts their commands.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stb_image_write.h>

#include "engine/core/FreshStart.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/EffectGeometry.h"
#include "engine/render/Effects.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"


namespace rb {

// The settings are static and outlive any one Renderer, so what one run changed would carry into
// the next without this reset.
RB_FRESH_START(RenderSettings) { RenderSettings::Reset(); }

namespace {

// A function-local static is built on first use, so a source that registers during static
// initialisation still finds a live list. The pointers are raw: a source has to be removed before
// it is destroyed, or the next frame calls into a dead object.
std::vector<UiOverlaySource*>& Overlays() {
  static std::vector<UiOverlaySource*> list;
  return list;
}

// Compiled twice, with and without INSTANCED. Locations 0 to 3 must match the attribute setup in
// Upload, and 4 to 8 the one in BindInstances. The normal is left unnormalised here because the
// fragment shader normalises it after interpolation.
const char* kLitVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
#ifdef INSTANCED
layout(location = 4) in vec4 aM0;
layout(location = 5) in vec4 aM1;
layout(location = 6) in vec4 aM2;
layout(location = 7) in vec4 aM3;
layout(location = 8) in vec4 aInstColor;
#endif
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uLightVP;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec4 vLightPos;
void main() {
#ifdef INSTANCED
  // Two matrix-vector products per vertex rather than a matrix product: cheaper on the CPU
  // rasterizer, which runs this per vertex.
  mat4 inst = mat4(aM0, aM1, aM2, aM3);
  vec4 world = uModel * (inst * vec4(aPos, 1.0));
  vec3 n = mat3(uModel) * (mat3(inst) * aNormal);
  vColor = aColor * aInstColor;
#else
  vec4 world = uModel * vec4(aPos, 1.0);
  vec3 n = uNormalMat * aNormal;
  vColor = aColor;
#endif
  vNormal = n;
  vUv = aUv;
  vLightPos = uLightVP * world;
  gl_Position = uViewProj * world;
}
)";

// Shadow strength dims only the directional part, so ambient light stays. With strength 0.75 and
// two of the four taps lit, s * 0.25 is 0.5 and vis is mix(0.25, 1.0, 0.5) = 0.625. The bias grows
// from 0.0015 for a surface facing the light to 0.0045 at grazing angles, where one shadow texel
// spans more depth. Points outside the map count as lit. Back faces flip their normal so
// double-sided surfaces are lit on both sides.
const char* kLitFS = R"(
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec4 vLightPos;
uniform vec4 uColor;
uniform float uUseVertexColor;
uniform float uUnlit;
uniform float uShadowOn;
uniform float uShadowStrength;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uUseTex;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
out vec4 fragColor;
void main() {
  vec4 base = uColor * mix(vec4(1.0), vColor, uUseVertexColor);
  if (uUseTex > 0.5) base *= texture(uTex, vUv);
  if (uUnlit > 0.5) { fragColor = base; return; }
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float ndl = max(dot(n, uLightDir), 0.0);
  float vis = 1.0;
  if (uShadowOn > 0.5 && ndl > 0.0) {
    vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
    if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
      float bias = 0.0015 + 0.003 * (1.0 - ndl);
      float s = 0.0;
      s += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, p.z - bias));
      s += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * uShadowTexel, p.z - bias));
      s += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * uShadowTexel, p.z - bias));
      s += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * uShadowTexel, p.z - bias));
      vis = mix(1.0 - uShadowStrength, 1.0, s * 0.25);
    }
  }
  vec3 light = uAmbient + uLightColor * ndl * vis;
  fragColor = vec4(base.rgb * light, base.a);
}
)";

// The world position is computed just as in kLitVS. If the two drift apart, surfaces no longer
// match their own depth in the shadow map and shade themselves.
const char* kDepthVS = R"(
layout(location = 0) in vec3 aPos;
#ifdef INSTANCED
layout(location = 4) in vec4 aM0;
layout(location = 5) in vec4 aM1;
layout(location = 6) in vec4 aM2;
layout(location = 7) in vec4 aM3;
#endif
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() {
#ifdef INSTANCED
  vec4 world = uModel * (mat4(aM0, aM1, aM2, aM3) * vec4(aPos, 1.0));
#else
  vec4 world = uModel * vec4(aPos, 1.0);
#endif
  gl_Position = uViewProj * world;
}
)";

// The shadow framebuffer has no colour attachment, so this output is dropped and just the depth is
// kept.
const char* kDepthFS = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Positions are already in world space, so there is no model matrix. The locations skip 1 and must
// match the fxVao setup in Init.
const char* kFxVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aDisc;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vDisc;
void main() { vColor = aColor; vDisc = aDisc; gl_Position = uViewProj * vec4(aPos, 1.0); }
)";

// A particle quad fades from its middle to a round edge (see EffectGeometry.h); everything else
// has a disc coordinate of zero and draws at full strength.
const char* kFxFS = R"(
in vec4 vColor;
in vec2 vDisc;
out vec4 fragColor;
void main() {
  float soft = 1.0 - smoothstep(0.3, 1.0, length(vDisc));
  if (soft <= 0.0) discard;
  fragColor = vec4(vColor.rgb, vColor.a * soft);
}
)";

// Turns pixels with the origin at the top left into clip space. On an 800x600 screen (0, 0)
// becomes (-1, 1) and (800, 600) becomes (1, -1), so y is flipped.
const char* kUiVS = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Without a texture the sample is plain white, which leaves the vertex colour unchanged.
const char* kUiFS = R"(
in vec2 vUv;
in vec4 vColor;
uniform float uUseTex;
uniform float uFlipV;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
  vec4 t = uUseTex > 0.5 ? texture(uTex, vec2(vUv.x, mix(vUv.y, 1.0 - vUv.y, uFlipV))) : vec4(1.0);
  fragColor = t * vColor;
}
)";

// A failed compile is logged and the shader is still returned. The link in Program::Build then
// fails and logs as well, so a bad shader shows up as errors in the log rather than as an
// exception.
GLuint Compile(GLenum type, const std::string& src) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    Log::Error("renderer: shader compile failed: ", buf);
  }
  return s;
}

// A linked shader pair and its uniform locations, looked up by name once and then remembered. A
// name the shader lacks is cached as -1, which the glUniform calls ignore, so callers may set
// uniforms that one variant does not have.
struct Program {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> locs;
  GLint U(const char* name) {
    auto it = locs.find(name);
    if (it != locs.end()) return it->second;
    GLint l = glGetUniformLocation(id, name);
    locs[name] = l;
    return l;
  }
  void Build(const char* vs, const char* fs, const char* defines = "") {
    // The #version directive has to come before everything else in the source, so the defines are
    // placed after it and ahead of the shader body.
    std::string head = std::string("#version 330 core\n") + defines;
    GLuint v = Compile(GL_VERTEX_SHADER, head + vs), f = Compile(GL_FRAGMENT_SHADER, head + "precision highp float;\n" + fs);
    id = glCreateProgram();
    glAttachShader(id, v);
    glAttachShader(id, f);
    glLinkProgram(id);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
      char buf[2048];
      glGetProgramInfoLog(id, sizeof buf, nullptr, buf);
      Log::Error("renderer: program link failed: ", buf);
    }
    // Shaders attached to a program are only marked for deletion here; GL frees them when the
    // program goes.
    glDeleteShader(v);
    glDeleteShader(f);
  }
};

// The GPU copy of one mesh. Version 0 means nothing has been uploaded, since a Mesh starts at
// version 1. The weak owner lets the cache notice that the mesh has died without keeping it alive.
struct GpuMesh {
  std::weak_ptr<Mesh> owner;
  std::uint64_t version = 0;
  GLuint vao = 0, vbo[4] = {0, 0, 0, 0}, ibo = 0;
  GLsizei indexCount = 0;
  GLenum indexType = GL_UNSIGNED_SHORT;
  bool valid = false;
};

// A framebuffer with its colour and depth attachments, all owned by this struct. colorIsTexture
// records which delete call the colour name needs.
struct Target {
  GLuint fbo = 0, color = 0, depth = 0;
  bool colorIsTexture = false;
  int w = 0, h = 0;
};

// One visible mesh of the current camera. The raw GpuMesh pointer survives later uploads because
// unordered_map never moves its elements, and entries are erased in PruneCaches, before a frame
// collects any items.
struct DrawItem {
  MeshRenderer* r;
  GpuMesh* gm;
  glm::mat4 model;
  float depth;
};

// Resetting to an empty Target at the end makes a second call harmless and lets MakeTarget call
// this on a target that was never built.
void DestroyTarget(Target& t) {
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.color) {
    if (t.colorIsTexture) glDeleteTextures(1, &t.color);
    else glDeleteRenderbuffers(1, &t.color);
  }
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  t = Target{};
}

// Takes ownership of colorTexture; passing 0 makes a renderbuffer instead, for targets that are
// never sampled. The old attachments are deleted first, including an old colour texture. The new
// framebuffer is left bound, so callers have to bind the one they want to draw to.
void MakeTarget(Target& t, int w, int h, GLuint colorTexture) {
  DestroyTarget(t);
  t.w = w;
  t.h = h;
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  if (colorTexture) {
    t.color = colorTexture;
    t.colorIsTexture = true;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
  } else {
    glGenRenderbuffers(1, &t.color);
    glBindRenderbuffer(GL_RENDERBUFFER, t.color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
  }
  glGenRenderbuffers(1, &t.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  GLenum st = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (st != GL_FRAMEBUFFER_COMPLETE) Log::Error("renderer: framebuffer incomplete (", st, ") for ", w, "x", h);
}

// Six planes (ax + by + cz + d >= 0 inside) of a view-projection matrix.
void FrustumPlanes(const glm::mat4& m, glm::vec4 out[6]) {
  // GLM stores columns, so after the transpose t[i] is row i of the matrix. Clip space keeps a
  // point when -w <= x <= w, which gives row3 + row0 >= 0 and row3 - row0 >= 0, and likewise for y
  // and z.
  glm::mat4 t = glm::transpose(m);
  out[0] = t[3] + t[0];
  out[1] = t[3] - t[0];
  out[2] = t[3] + t[1];
  out[3] = t[3] - t[1];
  out[4] = t[3] + t[2];
  out[5] = t[3] - t[2];
  // Unit normals make the plane equation a distance in world units, which SphereVisible needs to
  // compare it with a radius.
  for (int i = 0; i < 6; ++i) out[i] /= glm::length(glm::vec3(out[i]));
}

// Rejects a sphere once it lies wholly behind one plane. It errs towards visible: a sphere outside
// near a corner of the frustum can pass, which costs a draw but never drops something on screen.
bool SphereVisible(const glm::vec4 planes[6], const glm::vec3& c, float r) {
  for (int i = 0; i < 6; ++i)
    if (glm::dot(glm::vec3(planes[i]), c) + planes[i].w < -r) return false;
  return true;
}

// Bit n of the mask stands for layer n. The & 31 keeps the shift within the 32-bit mask, so layer
// 33 would test bit 1.
bool LayerVisible(std::uint32_t mask, const GameObject& go) {
  return (mask >> (static_cast<unsigned>(go.layer) & 31u)) & 1u;
}

// The UI module (an engine module that is also an overlay source) draws first, then sources
// registered by hand, in registration order.
std::vector<UiOverlaySource*> CollectOverlays() {
  std::vector<UiOverlaySource*> out;
  if (Engine::Exists())
    if (auto* m = Engine::Get().GetModule<UiOverlaySource>()) out.push_back(m);
  // The module may also have been registered by hand; skipping it here keeps it from being drawn
  // twice.
  for (UiOverlaySource* s : Overlays())
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  return out;
}

}  // namespace

// Null and already registered sources are ignored, so repeated calls do no harm and one
// RemoveUiOverlay undoes them all.
void AddUiOverlay(UiOverlaySource* source) {
  auto& l = Overlays();
  if (source && std::find(l.begin(), l.end(), source) == l.end()) l.push_back(source);
}
void RemoveUiOverlay(UiOverlaySource* source) {
  auto& l = Overlays();
  l.erase(std::remove(l.begin(), l.end(), source), l.end());
}

// All GL objects and per-frame scratch data. Every method except the pure helpers needs the GL
// context to be current, and Init has to run before anything is drawn.
struct Renderer::Impl {
  Program lit, litInst, depth, depthInst, fx, ui;
  // Keyed by address, which a new mesh can reuse after the old one is freed, so Upload checks the
  // entry's owner before trusting it.
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  // Holding a strong reference keeps the cube's cache entry from ever expiring, so PruneCaches
  // leaves it alone.
  std::shared_ptr<Mesh> cube = Mesh::Cube();
  GLuint instanceVbo = 0;
  GLuint fxVao = 0, fxVbo = 0;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  GLuint shadowTex = 0, shadowFbo = 0;
  int shadowSize = 0;
  Target main;
  // For a render target, handle and target.color name the same GL texture, so it must be deleted
  // through the target alone. For an ordinary texture the target stays empty and handle is the
  // sole owner.
  struct TexEntry {
    std::weak_ptr<Texture> tex;
    GLuint handle = 0;
    Target target;
  };
  std::unordered_map<const Texture*, TexEntry> textures;
  // These buffers are kept between frames so their memory is reused instead of allocated anew for
  // each draw.
  std::vector<FxVertex> fxVerts;
  std::vector<float> instanceData;
  UiDrawList uiList;
  RenderStats* stats = nullptr;
  // Per-frame lighting.
  bool shadowOn = false;
  // Written by ShadowPass and read by SetLitUniforms. With shadows off it keeps its last value,
  // which does no harm because uShadowOn stops the shader from using it.
  glm::mat4 lightVP{1.f};
  glm::vec3 lightDir{0, 1, 0};
  glm::vec3 lightColor{0.f};
  float shadowStrength = 0.f;

  void Init() {
    lit.Build(kLitVS, kLitFS);
    litInst.Build(kLitVS, kLitFS, "#define INSTANCED\n");
    depth.Build(kDepthVS, kDepthFS);
    depthInst.Build(kDepthVS, kDepthFS, "#define INSTANCED\n");
    fx.Build(kFxVS, kFxFS);
    ui.Build(kUiVS, kUiFS);
    glGenBuffers(1, &instanceVbo);
    glGenVertexArrays(1, &fxVao);
    glGenBuffers(1, &fxVbo);
    glBindVertexArray(fxVao);
    // glVertexAttribPointer captures the buffer bound at that moment, so the bind must come before
    // the pointer calls. Later uploads refill the same buffer and the layout recorded in the VAO
    // still holds.
    glBindBuffer(GL_ARRAY_BUFFER, fxVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(offsetof(FxVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(offsetof(FxVertex, disc)));
    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glGenBuffers(1, &uiIbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    // The element buffer binding is part of the VAO, so it has to be made while uiVao is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);
  }

  // Called from the destructor while the GL context is still needed. The order between the caches
  // and the shared objects does not matter, but each name must be deleted once.
  void Shutdown() {
    for (auto& [k, g] : meshes) FreeMesh(g);
    meshes.clear();
    for (auto& [k, e] : textures) {
      // A texture can outlive the renderer. Clearing its handle and version makes a later renderer
      // upload the pixels again instead of taking the old version for current.
      if (auto t = e.tex.lock()) {
        t->glHandle = 0;
        t->uploadedVersion = 0;
      }
      if (e.target.fbo) DestroyTarget(e.target);  // deletes the colour texture too
      else if (e.handle) glDeleteTextures(1, &e.handle);
    }
    textures.clear();
    DestroyTarget(main);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    GLuint bufs[] = {instanceVbo, fxVbo, uiVbo, uiIbo};
    glDeleteBuffers(4, bufs);
    GLuint vaos[] = {fxVao, uiVao};
    glDeleteVertexArrays(2, vaos);
    for (Program* p : {&lit, &litInst, &depth, &depthInst, &fx, &ui}) glDeleteProgram(p->id);
  }

  // GL ignores zero names in glDeleteBuffers, so a mesh that never got its buffers can be freed
  // too. The names are cleared afterwards so that Upload creates new ones.
  static void FreeMesh(GpuMesh& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(4, g.vbo);
    if (g.ibo) glDeleteBuffers(1, &g.ibo);
    g.vao = g.ibo = 0;
    std::memset(g.vbo, 0, sizeof g.vbo);
  }

  // Returns the current GPU copy of a mesh, or null when there is none to draw. The version check
  // makes repeat calls cheap, so each pass simply calls this for every mesh it looks at. Editing a
  // mesh without raising its version leaves the old copy in use.
  GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh) return nullptr;
    GpuMesh& g = meshes[mesh.get()];
    if (g.owner.expired() || g.owner.lock() != mesh) {  // a new mesh at a reused address
      FreeMesh(g);
      g = GpuMesh{};
      g.owner = mesh;
    }
    if (g.version == mesh->version) return g.valid ? &g : nullptr;
    // The version is stored before validation, so a broken mesh logs its error once per version
    // and not on every frame. Until the version changes, the early return above answers null from
    // the valid flag.
    g.version = mesh->version;
    std::string why = mesh->Validate();
    if (!why.empty()) {
      Log::Error("renderer: mesh \"", mesh->name, "\" not drawn: ", why);
      g.valid = false;
      return nullptr;
    }
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(4, g.vbo);
      glGenBuffers(1, &g.ibo);
    }
    const Mesh& m = *mesh;
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.positions.size() * sizeof(glm::vec3)), m.positions.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    std::vector<glm::vec3> normals = m.normals;
    // Normals are worked out on a temporary mesh, so the shared one keeps its empty normals and
    // its version.
    if (normals.empty()) {
      Mesh tmp;
      tmp.positions = m.positions;
      tmp.indices = m.indices;
      tmp.RecalculateNormals();
      normals = std::move(tmp.normals);
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo[1]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(normals.size() * sizeof(glm::vec3)), normals.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo[2]);
    if (!m.colors32.empty()) {
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.colors32.size() * 4), m.colors32.data(), GL_STATIC_DRAW);
      glEnableVertexAttribArray(2);
      // GL_TRUE maps bytes 0 to 255 onto 0.0 to 1.0. The red value sits in the low byte, so on a
      // little-endian machine it is the first of the four bytes.
      glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
    } else if (!m.colors.empty()) {
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.colors.size() * sizeof(glm::vec4)), m.colors.data(), GL_STATIC_DRAW);
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    } else {
      // A disabled attribute reads the constant value set with glVertexAttrib4f, which the draw
      // code sets to white. The disable matters on re-upload, when an earlier version of the mesh
      // may have had colours.
      glDisableVertexAttribArray(2);
    }
    if (!m.uvs.empty()) {
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo[3]);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.uvs.size() * sizeof(glm::vec2)), m.uvs.data(), GL_STATIC_DRAW);
      glEnableVertexAttribArray(3);
      glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    } else {
      glDisableVertexAttribArray(3);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    if (m.indexFormat == Mesh::IndexFormat::UInt16) {
      // This narrows each index to 16 bits, so 65536 would become 0. The check by Validate above
      // has to catch such indices first.
      std::vector<std::uint16_t> small(m.indices.begin(), m.indices.end());
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(small.size() * 2), small.data(), GL_STATIC_DRAW);
      g.indexType = GL_UNSIGNED_SHORT;
    } else {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * 4), m.indices.data(), GL_STATIC_DRAW);
      g.indexType = GL_UNSIGNED_INT;
    }
    g.indexCount = static_cast<GLsizei>(m.indices.size());
    glBindVertexArray(0);
    g.valid = true;
    return &g;
  }

  // Frees GPU copies whose mesh or texture no longer exists. Render calls it before any pass, when
  // no DrawItem holds a pointer into the map.
  void PruneCaches() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (it->second.owner.expired()) {
        FreeMesh(it->second);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.tex.expired()) {
        if (it->second.target.fbo) DestroyTarget(it->second.target);
        else if (it->second.handle) glDeleteTextures(1, &it->second.handle);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }

  // The GL texture of a texture (uploading new pixels), or 0.
  GLuint TextureHandle(const std::shared_ptr<Texture>& t) {
    if (!t) return 0;
    TexEntry& e = textures[t.get()];
    // Either a new entry or a new texture at a reused address. What the old texture owned is
    // released before the entry is cleared, or its GL names would be lost.
    if (e.tex.lock() != t) {
      if (e.target.fbo) DestroyTarget(e.target);
      else if (e.handle) glDeleteTextures(1, &e.handle);
      e = TexEntry{};
      e.tex = t;
    }
    if (t->renderTarget) {
      // Storage is made on first use and again when the size changes. MakeTarget deletes the
      // previous colour texture, so the GL name changes and callers should ask for it again
      // instead of keeping it.
      if (!e.target.fbo || e.target.w != t->width() || e.target.h != t->height()) {
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        MakeTarget(e.target, t->width(), t->height(), tex);
        e.handle = tex;
        t->glHandle = tex;
      }
      return e.handle;
    }
    // Empty or short pixel data yields 0, which the callers treat as untextured. The size test
    // keeps glTexImage2D from reading beyond the end of the vector.
    if (t->image.width <= 0 || t->image.height <= 0 ||
        t->image.rgba.size() < static_cast<std::size_t>(t->image.width) * t->image.height * 4)
      return 0;
    if (!e.handle) glGenTextures(1, &e.handle);
    // Comparing the handle as well as the version catches a texture whose version looks current
    // but whose pixels went to a different GL texture. Filter settings are applied here too, so a
    // changed linearFilter takes effect with the next version bump.
    if (t->uploadedVersion != t->version || t->glHandle != e.handle) {
      glBindTexture(GL_TEXTURE_2D, e.handle);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->image.width, t->image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   t->image.rgba.data());
      GLint filter = t->linearFilter ? GL_LINEAR : GL_NEAREST;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      t->uploadedVersion = t->version;
      t->glHandle = e.handle;
    }
    return e.handle;
  }

  // Rebuilds the depth texture when the clamped setting changes: a request for 100 gives 256, and
  // one for 20000 gives 8192. Comparing the clamped size avoids a rebuild on every call for an
  // out-of-range setting.
  void EnsureShadowMap() {
    int size = std::clamp(RenderSettings::shadowMapSize, 256, 8192);
    if (shadowTex && shadowSize == size) return;
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    shadowSize = size;
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Compare mode is what a sampler2DShadow needs: a lookup returns how far the reference depth
    // passes the <= test instead of the depth itself. Combined with linear filtering, each tap can
    // blend neighbouring results.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    // With no colour attachment, the draw and read buffers have to be off for the framebuffer to
    // be complete in GL 3.3.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Log::Error("renderer: shadow map framebuffer incomplete");
  }

  static glm::mat4 ObjectMatrix(const Component& c) { return c.transform().localToWorldMatrix(); }

  // Uploads instance data (mat4 + colour per instance) and binds it to the cube's VAO.
  void BindInstances(GpuMesh& g, const CubeInstanceRenderer& r, std::size_t first, std::size_t count) {
    // Each instance takes 20 floats: 16 for the matrix and 4 for the colour, 80 bytes in all.
    // first + count must not go past the end of matrices.
    instanceData.resize(count * 20);
    for (std::size_t i = 0; i < count; ++i) {
      std::memcpy(&instanceData[i * 20], glm::value_ptr(r.matrices[first + i]), 16 * sizeof(float));
      // Instances beyond the end of the colour list are drawn white instead of reading out of
      // range.
      glm::vec4 c = first + i < r.colors.size() ? r.colors[first + i] : glm::vec4(1.f);
      std::memcpy(&instanceData[i * 20 + 16], glm::value_ptr(c), 4 * sizeof(float));
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData.size() * sizeof(float)), instanceData.data(), GL_STREAM_DRAW);
    // A mat4 attribute takes four vec4 slots, so k = 0 to 3 are the matrix columns at locations 4
    // to 7, and k = 4 is the colour at location 8, byte offset 64. The pointers are set again for
    // each batch.
    for (int k = 0; k < 5; ++k) {
      glEnableVertexAttribArray(static_cast<GLuint>(4 + k));
      glVertexAttribPointer(static_cast<GLuint>(4 + k), 4, GL_FLOAT, GL_FALSE, 20 * sizeof(float),
                            reinterpret_cast<void*>(static_cast<std::uintptr_t>(k * 4 * sizeof(float))));
      // A divisor of 1 advances the attribute once per instance rather than once per vertex.
      glVertexAttribDivisor(static_cast<GLuint>(4 + k), 1);
    }
  }

  // The instance attributes are recorded in the cube's VAO, so they are switched off again before
  // a plain draw can use the same VAO.
  void UnbindInstances(GpuMesh& g) {
    glBindVertexArray(g.vao);
    for (int k = 0; k < 5; ++k) {
      glDisableVertexAttribArray(static_cast<GLuint>(4 + k));
      glVertexAttribDivisor(static_cast<GLuint>(4 + k), 0);
    }
  }

  // Objects already being destroyed are skipped even while they still count as active and enabled.
  static bool Drawable(const Component* c) { return c->isActiveAndEnabled() && !c->gameObject().IsDestroying(); }

  // Renders depth from the light over a square area in front of one camera and leaves the matrix
  // in lightVP. The map is centred on that camera, so it has to be redrawn for each one, right
  // before DrawCamera samples it.
  void ShadowPass(const Camera& cam, const Light& light) {
    EnsureShadowMap();
    // Half the shadow distance is the radius: 40 gives r = 20, with the centre 20 units ahead of
    // the camera, so the area runs from the camera to the full distance along its view.
    float r = std::max(1.f, light.shadowDistance * 0.5f);
    glm::vec3 centre = cam.transform().position() + cam.transform().forward() * r;
    glm::vec3 d = glm::normalize(light.transform().forward());
    // lookAt cannot build a basis when up is parallel to the view direction, so a light shining
    // almost straight down or up takes Z as its up vector.
    glm::vec3 up = std::fabs(d.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    float back = r + 60.f;  // room for casters between the light and the shadowed area
    // Snap the centre to whole shadow texels so shadows do not crawl as the camera moves.
    glm::mat4 view = glm::lookAt(glm::vec3(0.f), d, up);
    // The view has no translation, so light-space coordinates depend on the light's rotation alone
    // and the texel grid stays fixed in the world.
    glm::vec3 lc = glm::vec3(view * glm::vec4(centre, 1.f));
    // With r = 20 and a 2048 map a texel is 40 / 2048, about 0.0195 units. A centre at x = 1.03 is
    // 52.7 texels and snaps down to 52, or about 1.016.
    float texel = 2.f * r / static_cast<float>(shadowSize);
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    // The view looks along -Z, so distances are negated z values. The near plane lies back units
    // before the centre, towards the light, and the far plane r units behind it.
    glm::mat4 proj = glm::ortho(lc.x - r, lc.x + r, lc.y - r, lc.y + r, -lc.z - back, -lc.z + r);
    lightVP = proj * view;
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // glClear obeys the depth mask and the scissor test, so both have to be set before the clear
    // or old depths could remain.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Both sides are drawn, so open meshes such as a plane cast a shadow whichever way they face
    // the light.
    glDisable(GL_CULL_FACE);
    // Pushes stored depths slightly away from the light, in addition to the bias in the shader, to
    // keep lit surfaces from shadowing themselves.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.f);
    glm::vec4 planes[6];
    FrustumPlanes(lightVP, planes);
    glUseProgram(depth.id);
    glUniformMatrix4fv(depth.U("uViewProj"), 1, GL_FALSE, glm::value_ptr(lightVP));
    for (MeshRenderer* mr : MeshRenderer::all()) {
      if (!Drawable(mr) || !mr->castShadows || !mr->EffectiveMaterial().castShadows || mr->EffectiveMaterial().transparent) continue;
      // The camera's mask applies here too, so an object hidden from this camera casts no shadow
      // in its view.
      if (!LayerVisible(cam.cullingMask, mr->gameObject())) continue;
      GpuMesh* g = Upload(mr->mesh);
      if (!g || !g->indexCount) continue;
      glm::mat4 model = ObjectMatrix(*mr);
      // Tested against the light's volume, not the camera's: an object out of view can still throw
      // a shadow into it.
      if (!BoundsVisible(planes, *mr->mesh, model)) continue;
      glUniformMatrix4fv(depth.U("uModel"), 1, GL_FALSE, glm::value_ptr(model));
      glBindVertexArray(g->vao);
      glDrawElements(GL_TRIANGLES, g->indexCount, g->indexType, nullptr);
      Count(g->indexCount / 3);
    }
    DrawInstances(cam, true);
    // The offset is global state and would shift the depths of the camera pass that follows.
    glDisable(GL_POLYGON_OFFSET_FILL);
    stats->shadowPasses++;
  }

  // Wraps the mesh bounds in a sphere, scaled by the longest axis of the model matrix. A unit cube
  // has extents of length 0.866, so a scale of (1, 2, 1) gives a radius of 1.73. The mesh bounds
  // have to be up to date, or visible meshes get culled.
  static bool BoundsVisible(const glm::vec4 planes[6], const Mesh& mesh, const glm::mat4& model) {
    glm::vec3 c = glm::vec3(model * glm::vec4(mesh.bounds.center(), 1.f));
    float s = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
    return SphereVisible(planes, c, glm::length(mesh.bounds.extents()) * s);
  }

  void Count(std::int64_t tris) {
    stats->drawCalls++;
    stats->triangles += tris;
  }

  // Sets what is the same for a whole pass and makes the program current. SetMaterial and the
  // model matrix then follow for each draw.
  void SetLitUniforms(Program& p, const glm::mat4& vp) {
    glUseProgram(p.id);
    glUniformMatrix4fv(p.U("uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
    glUniformMatrix4fv(p.U("uLightVP"), 1, GL_FALSE, glm::value_ptr(lightVP));
    glUniform3fv(p.U("uLightDir"), 1, glm::value_ptr(lightDir));
    glUniform3fv(p.U("uLightColor"), 1, glm::value_ptr(lightColor));
    glUniform3fv(p.U("uAmbient"), 1, glm::value_ptr(RenderSettings::ambientLight));
    glUniform1f(p.U("uShadowStrength"), shadowStrength);
    glUniform1f(p.U("uShadowTexel"), shadowSize > 0 ? 1.f / static_cast<float>(shadowSize) : 0.f);
    // The two samplers have different types and must not share a texture unit, or GL rejects the
    // draw: shadows use unit 1 and material textures unit 0.
    glUniform1i(p.U("uShadowMap"), 1);
    glUniform1i(p.U("uTex"), 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowOn ? shadowTex : 0);
    // Unit 0 is made active again because SetMaterial and TextureHandle bind to whichever unit is
    // active.
    glActiveTexture(GL_TEXTURE0);
  }

  // Sets the values that vary by material, with p already in use. Shadows need the frame, the
  // renderer and the material all to allow them. A texture that yields handle 0 turns texturing
  // off, so the surface keeps its plain colour.
  void SetMaterial(Program& p, const Material& m, bool receive, bool meshHasColors) {
    glUniform4fv(p.U("uColor"), 1, glm::value_ptr(m.color));
    glUniform1f(p.U("uUseVertexColor"), m.vertexColors && meshHasColors ? 1.f : 0.f);
    glUniform1f(p.U("uUnlit"), m.unlit ? 1.f : 0.f);
    glUniform1f(p.U("uShadowOn"), shadowOn && receive && m.receiveShadows ? 1.f : 0.f);
    GLuint tex = TextureHandle(m.texture);
    glUniform1f(p.U("uUseTex"), tex ? 1.f : 0.f);
    // TextureHandle binds a texture only when it uploads one, so the bind is needed here in every
    // case.
    glBindTexture(GL_TEXTURE_2D, tex);
    if (m.doubleSided) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
  }

  // Instanced cubes: a handful of draw calls however many cubes there are.
  void DrawInstances(const Camera& cam, bool shadowPass, const glm::mat4& vp = glm::mat4(1.f)) {
    GpuMesh* g = Upload(cube);
    // Without a usable cube mesh there is nothing to instance.
    if (!g) return;
    constexpr std::size_t kBatch = 8192;
    for (CubeInstanceRenderer* r : CubeInstanceRenderer::all()) {
      if (!Drawable(r) || r->matrices.empty() || !LayerVisible(cam.cullingMask, r->gameObject())) continue;
      const Material& m = r->material ? *r->material : *Material::Default();
      if (shadowPass && (!r->castShadows || !m.castShadows)) continue;
      // World-space matrices are used as they are; otherwise the object's transform is applied on
      // top of each instance in the shader.
      glm::mat4 model = r->worldSpace ? glm::mat4(1.f) : ObjectMatrix(*r);
      Program& p = shadowPass ? depthInst : litInst;
      if (shadowPass) {
        glUseProgram(p.id);
        glUniformMatrix4fv(p.U("uViewProj"), 1, GL_FALSE, glm::value_ptr(lightVP));
      } else {
        SetLitUniforms(p, vp);
        // The final true stands for the instance colours, which reach the shader as part of
        // vColor. A material with vertexColors off therefore ignores them.
        SetMaterial(p, m, r->receiveShadows, true);
        // Overrides doubleSided: a cube is closed, so its back faces are hidden anyway.
        glEnable(GL_CULL_FACE);
      }
      glUniformMatrix4fv(p.U("uModel"), 1, GL_FALSE, glm::value_ptr(model));
      glBindVertexArray(g->vao);
      // White as the per-vertex colour leaves the instance colour unchanged when the cube mesh has
      // no colours of its own.
      glVertexAttrib4f(2, 1.f, 1.f, 1.f, 1.f);
      // Batches bound the size of each upload. 20000 cubes go out as 8192, 8192 and 3616, three
      // draw calls.
      for (std::size_t first = 0; first < r->matrices.size(); first += kBatch) {
        std::size_t n = std::min(kBatch, r->matrices.size() - first);
        BindInstances(*g, *r, first, n);
        glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, g->indexType, nullptr, static_cast<GLsizei>(n));
        Count(static_cast<std::int64_t>(g->indexCount / 3) * static_cast<std::int64_t>(n));
      }
      UnbindInstances(*g);
    }
  }

  // Draws one camera's view into target. Opaque geometry goes first and writes depth, so the
  // blended passes after it can be hidden behind it. ShadowPass leaves its own framebuffer and
  // state set, so all that matters is set again here.
  void DrawCamera(Camera& cam, const Target& target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, target.w, target.h);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    // Any other flag clears nothing, so the camera draws over what the target already holds, depth
    // included.
    if (cam.clearFlags == CameraClear::Color) {
      glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, cam.backgroundColor.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clearFlags == CameraClear::DepthOnly) {
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glFrontFace(GL_CW);  // the view mirrors Z, so outward faces arrive clockwise
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    glm::mat4 vp = cam.viewProjection();
    glm::vec4 planes[6];
    FrustumPlanes(vp, planes);
    glm::vec3 camPos = cam.transform().position();
    glm::vec3 camFwd = cam.transform().forward();

    std::vector<DrawItem> opaque, transparent;
    for (MeshRenderer* mr : MeshRenderer::all()) {
      // The mesh is tested for null here because its bounds are read below.
      if (!Drawable(mr) || !mr->mesh || !LayerVisible(cam.cullingMask, mr->gameObject())) continue;
      GpuMesh* g = Upload(mr->mesh);
      if (!g || !g->indexCount) continue;
      glm::mat4 model = ObjectMatrix(*mr);
      if (!BoundsVisible(planes, *mr->mesh, model)) continue;
      // Distance along the view direction, not straight-line distance, measured at the centre of
      // the bounds. Large or overlapping transparent meshes are thus ordered by their centres.
      float dist = glm::dot(glm::vec3(model * glm::vec4(mr->mesh->bounds.center(), 1.f)) - camPos, camFwd);
      (mr->EffectiveMaterial().transparent ? transparent : opaque).push_back({mr, g, model, dist});
    }
    // Front to back for opaque (fewer shaded fragments), back to front for blended.
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth < b.depth; });
    // The queue comes before depth: items at depths 5 and 9 in queue 0 draw as 9, then 5, and an
    // item in queue 1 follows even if it is farther away. The stable sort keeps equal items in
    // enable order, so they do not swap from frame to frame.
    std::stable_sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
      int qa = a.r->EffectiveMaterial().renderQueue, qb = b.r->EffectiveMaterial().renderQueue;
      return qa != qb ? qa < qb : a.depth > b.depth;
    });

    SetLitUniforms(lit, vp);
    auto drawItem = [&](const DrawItem& d) {
      const Material& m = d.r->EffectiveMaterial();
      SetMaterial(lit, m, d.r->receiveShadows, !d.r->mesh->colors32.empty() || !d.r->mesh->colors.empty());
      glUniformMatrix4fv(lit.U("uModel"), 1, GL_FALSE, glm::value_ptr(d.model));
      // The inverse transpose keeps normals at right angles to the surface under uneven scale. A
      // scale of (2, 1, 1) stretches positions in x by 2 but multiplies the normal's x by 0.5.
      glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(d.model)));
      glUniformMatrix3fv(lit.U("uNormalMat"), 1, GL_FALSE, glm::value_ptr(nm));
      glBindVertexArray(d.gm->vao);
      // The constant used for meshes without a colour buffer. It is context state rather than part
      // of the VAO, so it is set before each draw.
      glVertexAttrib4f(2, 1.f, 1.f, 1.f, 1.f);
      glDrawElements(GL_TRIANGLES, d.gm->indexCount, d.gm->indexType, nullptr);
      Count(d.gm->indexCount / 3);
    };
    for (const auto& d : opaque) drawItem(d);
    DrawInstances(cam, false, vp);

    glEnable(GL_BLEND);
    // Alpha has its own factors so that the target's alpha builds up as coverage: 0.5 drawn over 1
    // gives 0.5 + 1 * 0.5 = 1, whereas the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are still tested against the opaque depth but do not write their own, so
    // they cannot cut holes in one another.
    glDepthMask(GL_FALSE);
    if (!transparent.empty()) {
      // DrawInstances may have switched to the instanced program, so the plain one has to be made
      // current again before its uniforms are set.
      SetLitUniforms(lit, vp);
      for (const auto& d : transparent) drawItem(d);
    }
    DrawEffects(cam, vp);
    // Left off, the mask would keep a later glClear from clearing depth.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    stats->cameras++;
  }

  // Builds the triangles of all visible effects on the CPU, facing this camera, and sends them in
  // one draw call. Blending and the depth mask are left as DrawCamera set them, so this belongs
  // inside its blended section.
  void DrawEffects(const Camera& cam, const glm::mat4& vp) {
    fxVerts.clear();
    EffectView view;
    view.position = cam.transform().position();
    view.right = cam.transform().right();
    view.up = cam.transform().up();
    // The lambda holds cam by reference, so the view is good only while this call runs.
    view.visible = [&cam](const Component& c) { return Drawable(&c) && LayerVisible(cam.cullingMask, c.gameObject()); };
    BuildEffectGeometry(view, fxVerts);
    if (fxVerts.empty()) return;
    glDisable(GL_CULL_FACE);
    glUseProgram(fx.id);
    glUniformMatrix4fv(fx.U("uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
    glBindVertexArray(fxVao);
    glBindBuffer(GL_ARRAY_BUFFER, fxVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(fxVerts.size() * sizeof(FxVertex)), fxVerts.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(fxVerts.size()));
    Count(static_cast<std::int64_t>(fxVerts.size() / 3));
  }

  // Draws the overlays into the main target after the cameras, without depth, so later sources
  // cover earlier ones. w and h are the size of that target, which differs from the window when
  // renderScale is not 1.
  void DrawUi(int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, main.fbo);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui.id);
    glUniform2f(ui.U("uScreen"), static_cast<float>(w), static_cast<float>(h));
    glUniform1i(ui.U("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao);
    for (UiOverlaySource* src : CollectOverlays()) {
      // One list is shared by all sources, so it has to be emptied before the next one fills it.
      uiList.Clear();
      src->BuildDrawList(uiList, w, h);
      if (uiList.indices.empty() || uiList.commands.empty()) continue;
      glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiList.vertices.size() * sizeof(UiVertex)), uiList.vertices.data(), GL_STREAM_DRAW);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiList.indices.size() * 4), uiList.indices.data(), GL_STREAM_DRAW);
      for (const UiDrawCommand& cmd : uiList.commands) {
        // Commands that are empty or reach past the index data are skipped. The cast makes the sum
        // 64-bit on common desktop platforms, so a huge firstIndex cannot wrap around and pass the
        // test.
        if (cmd.indexCount == 0 || static_cast<std::size_t>(cmd.firstIndex) + cmd.indexCount > uiList.indices.size()) continue;
        GLuint tex = TextureHandle(cmd.texture);
        glUniform1f(ui.U("uUseTex"), tex ? 1.f : 0.f);
        // Render targets are stored bottom row first; flip them so they read like images.
        glUniform1f(ui.U("uFlipV"), cmd.texture && cmd.texture->renderTarget ? 1.f : 0.f);
        glBindTexture(GL_TEXTURE_2D, tex);
        // A negative width means no clipping, while a width of 0 clips everything away.
        if (cmd.clip.z >= 0) {
          glEnable(GL_SCISSOR_TEST);
          // GL measures the scissor box from the bottom left. On a 600-pixel-high target, a clip
          // at y = 10 with height 50 starts at 600 - 60 = 540. A negative size would be a GL
          // error, so it is raised to 0.
          glScissor(cmd.clip.x, h - (cmd.clip.y + cmd.clip.w), std::max(0, cmd.clip.z), std::max(0, cmd.clip.w));
        } else {
          glDisable(GL_SCISSOR_TEST);
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(cmd.firstIndex) * 4));
        Count(cmd.indexCount / 3);
      }
    }
    // The scissor test would also limit the blit to the window that follows in Render, so it must
    // not stay on.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
  }

  void PrepareLight(const Light* light) {
    if (light) {
      // The shader needs the direction towards the light, which is the opposite of the way it
      // shines.
      lightDir = -glm::normalize(light->transform().forward());
      lightColor = glm::vec3(light->color) * light->intensity;
      shadowStrength = glm::clamp(light->shadowStrength, 0.f, 1.f);
    } else {
      // A black light leaves ambient alone to light the scene; the direction just has to be a
      // valid unit vector.
      lightDir = glm::vec3(0, 1, 0);
      lightColor = glm::vec3(0.f);
      shadowStrength = 0.f;
    }
  }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {
  // Impl writes its counts through this pointer, so it has to be set before the first draw. It
  // points into the Renderer itself, which must stay at its address.
  impl_->stats = &stats_;
  impl_->Init();
}

Renderer::~Renderer() { impl_->Shutdown(); }

void Renderer::Render() {
  // Resets the counters in place, so the pointer held by Impl stays valid.
  stats_ = RenderStats{};
  Impl& m = *impl_;
  m.PruneCaches();
  // Rounded and kept at 1 or more: 1280 at scale 0.5 gives 640, and a window of size 0 still gets
  // a valid framebuffer.
  int w = std::max(1, static_cast<int>(std::lround(Screen::width * Screen::renderScale)));
  int h = std::max(1, static_cast<int>(std::lround(Screen::height * Screen::renderScale)));
  if (!m.main.fbo || m.main.w != w || m.main.h != h) MakeTarget(m.main, w, h, 0);

  std::vector<Camera*> cams;
  for (Camera* c : Camera::all())
    if (Impl::Drawable(c)) cams.push_back(c);
  // Render targets first (the UI may show them), then screen cameras; each group by depth.
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
    // A camera with a target texture sorts before one without, whatever their depths. Equal depths
    // keep the order of Camera::all().
    bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
    if (ta != tb) return ta;
    return a->depth < b->depth;
  });

  Light* light = Light::main();
  m.PrepareLight(light);
  bool screenDrawn = false;
  for (Camera* cam : cams) {
    // Worked out for each camera, since each can turn shadows off. SetLitUniforms and SetMaterial
    // read the result.
    m.shadowOn = light && light->shadows && cam->renderShadows && RenderSettings::shadowsEnabled &&
                 light->shadowStrength > 0.f;
    if (m.shadowOn) m.ShadowPass(*cam, *light);
    if (cam->targetTexture) {
      // Creates or resizes the target and its map entry, so the lookup below finds a framebuffer
      // ready to draw to.
      m.TextureHandle(cam->targetTexture);
      auto& e = m.textures[cam->targetTexture.get()];
      m.DrawCamera(*cam, e.target);
    } else {
      m.DrawCamera(*cam, m.main);
      screenDrawn = true;
    }
  }
  if (!screenDrawn) {  // nothing draws to the screen: show black rather than stale pixels
    glBindFramebuffer(GL_FRAMEBUFFER, m.main.fbo);
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  m.DrawUi(w, h);

  if (presentToWindow_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.main.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // NEAREST copies pixels exactly when the sizes match; LINEAR smooths the picture when
    // renderScale makes them differ.
    glBlitFramebuffer(0, 0, w, h, 0, 0, Screen::width, Screen::height, GL_COLOR_BUFFER_BIT,
                      w == Screen::width && h == Screen::height ? GL_NEAREST : GL_LINEAR);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Finish() { glFinish(); }

namespace {
// Copies a framebuffer into out with the top row first. For h = 3, image row 0 comes from GL row
// 2. The read waits for the GPU to finish drawing, so it is costly in the middle of a frame.
void ReadFramebuffer(GLuint fbo, int w, int h, Image& out) {
  out.Resize(w, h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<std::uint8_t> tmp(static_cast<std::size_t>(w) * h * 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, tmp.data());
  for (int y = 0; y < h; ++y)  // GL rows run bottom to top
    std::memcpy(out.At(0, y), tmp.data() + static_cast<std::size_t>(h - 1 - y) * w * 4, static_cast<std::size_t>(w) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}
}  // namespace

void Renderer::ReadPixels(Image& out) {
  // Before the first Render there is no target yet, so the result is an empty image, which
  // WritePng then refuses.
  if (!impl_->main.fbo) {
    out.Resize(0, 0);
    return;
  }
  ReadFramebuffer(impl_->main.fbo, impl_->main.w, impl_->main.h, out);
}

// Works for a render target this renderer has already set up. Other textures return false and
// leave out unchanged. The lookup goes by address, so it has to be the same Texture object, not a
// copy.
bool Renderer::ReadTexture(const Texture& texture, Image& out) {
  auto it = impl_->textures.find(&texture);
  if (it == impl_->textures.end() || !it->second.target.fbo) return false;
  ReadFramebuffer(it->second.target.fbo, it->second.target.w, it->second.target.h, out);
  return true;
}

bool WritePng(const std::string& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0) {
    Log::Error("screenshot: nothing to write to ", path);
    return false;
  }
  // Encoded in memory, then written whole: a kill or a full disk never leaves half a picture.
  std::string png;
  // The encoder may hand over its output in several pieces, so they are appended in order.
  auto append = [](void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  std::string err;
  // The file is written only if encoding succeeded. When the encoder itself fails, err stays empty
  // and the message carries no reason.
  if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4) ||
      !WriteFileAtomic(path, png, &err)) {
    Log::Error("screenshot: cannot write ", path, err.empty() ? "" : ": " + err);
    return false;
  }
  return true;
}

bool Renderer::SaveScreenshot(const std::string& path) {
  Image img;
  ReadPixels(img);
  // Alpha is every fourth byte, starting at index 3. Blending and clear colours can leave it below
  // 255, which would make parts of the picture see-through in a viewer.
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;  // screenshots are opaque
  return WritePng(path, img);
}

// Runs the same overlay collection as the GL renderer but only counts the commands, so UI code can
// run without a GL context. Lists are built at the full screen size, with renderScale left out.
void NullRenderer::Render() {
  lastUiCommands_ = 0;
  for (UiOverlaySource* src : CollectOverlays()) {
    list_.Clear();
    src->BuildDrawList(list_, Screen::width, Screen::height);
    lastUiCommands_ += static_cast<int>(list_.commands.size());
  }
}

}  // namespace rb
