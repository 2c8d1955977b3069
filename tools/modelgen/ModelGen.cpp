// Model description -> voxel grid -> shaded colours -> quantised palette.
#include "tools/modelgen/ModelGen.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace rb::modelgen {
namespace {

using json = nlohmann::json;

struct V3 {
  float x = 0, y = 0, z = 0;
  // An index other than 0 or 1 reads z, so callers have to keep i in 0..2.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

// Parsed channels lie in 0..1, but tint and shading factors can push them above 1. They are
// clamped only when BuildModel turns them into bytes.
struct Col {
  float r = 0, g = 0, b = 0;
};

// Lengths are in voxels, measured from the shape's own low face. With period 4, width 1 and offset
// 0, the voxels whose centres lie 0.5, 4.5 and 8.5 from that face take the stripe colour.
struct Stripes {
  bool on = false;
  int axis = 0;
  float period = 4, width = 1, offset = 0;
  Col color;
};

// Shade starts from the colour, lets a stripe replace it, then multiplies in the other effects as
// brightness factors. The defaults leave brightness alone, because the grain values count only
// when grain is on.
struct Material {
  Col color{0.5f, 0.5f, 0.5f};
  float alpha = 1;
  float noise = 0;     // per-voxel brightness jitter
  float blotch = 0;    // low-frequency brightness variation
  float blotchScale = 6;
  bool gradient = false;
  int gradientAxis = 2;
  float gradientFrom = 1, gradientTo = 1;
  Stripes stripes;
  bool grain = false;  // wood grain running along grainAxis
  int grainAxis = 0;
  float grainStrength = 0.15f, grainScale = 0.35f;
  float edge = 0;      // darkening of voxels on the model's outer edges
};

// A "row" has no entry here, since ParseShape expands it into separate Box shapes.
enum class ShapeType { Box, RoundBox, Cylinder, Ellipsoid, Wedge, Torus };
enum class Op { Add, Subtract, Paint };

// from and to are in voxel units with from below to on each axis. Inside and Shade divide by the
// extents, so code that edits a shape has to keep them positive.
struct Shape {
  ShapeType type = ShapeType::Box;
  Op op = Op::Add;
  V3 from, to;
  int axis = 2;          // cylinder / torus axis
  float radius = 0;      // rounded box corner radius; torus tube radius
  // Axis indices (0 x, 1 y, 2 z): the height is measured along slopeRise and changes along
  // slopeRun.
  int slopeRise = 2, slopeRun = 1;
  bool slopeDown = true; // wedge: top falls as run grows
  // Index into Builder::materials. It stays -1 for Subtract, which is harmless because a
  // subtracting shape never owns a voxel and so is never shaded.
  int material = -1;
  bool hasTint = false;  // per-item colour override from rows
  Col tint;
  uint32_t seed = 0;
};

[[noreturn]] void Fail(const std::string& file, const std::string& ptr, const std::string& msg) {
  throw ModelError(file + ": " + (ptr.empty() ? "/" : ptr) + ": " + msg);
}

// Mixes the bits using unsigned arithmetic, which wraps by definition, so equal input gives equal
// output on each platform. Zero maps to zero.
uint32_t Hash(uint32_t a) {
  a ^= a >> 16; a *= 0x7feb352dU; a ^= a >> 15; a *= 0x846ca68bU; a ^= a >> 16;
  return a;
}
// The hashes are nested rather than simply combined, so swapping two coordinates gives a different
// result. Negative coordinates wrap to large unsigned values.
uint32_t Hash3(int x, int y, int z, uint32_t seed) {
  return Hash(static_cast<uint32_t>(x) * 73856093U ^ Hash(static_cast<uint32_t>(y) * 19349663U ^
              Hash(static_cast<uint32_t>(z) * 83492791U ^ seed)));
}
// Takes the low 24 bits, which a float holds exactly, and maps them to 0..1 with both ends
// included.
float Unit(uint32_t h) { return static_cast<float>(h & 0xffffff) / 16777215.0f; }

// Smooth noise in 0..1: hashes the eight corners of the unit cell around the point and blends
// between them. Features are about one unit wide, so callers divide coordinates by the feature
// size they want.
float ValueNoise(float x, float y, float z, uint32_t seed) {
  // Floor rather than a plain cast, because a cast rounds towards zero and would make the cells on
  // both sides of 0 share an index.
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y)),
      iz = static_cast<int>(std::floor(z));
  float fx = x - ix, fy = y - iy, fz = z - iz;
  // Eases the blend so its slope is zero at cell borders, which avoids visible creases there. For
  // example 0.25 becomes 0.0625 * 2.5 = 0.156.
  auto s = [](float t) { return t * t * (3 - 2 * t); };
  fx = s(fx); fy = s(fy); fz = s(fz);
  float c[2][2][2];
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int d = 0; d < 2; ++d) c[a][b][d] = Unit(Hash3(ix + a, iy + b, iz + d, seed));
  auto l = [](float p, float q, float t) { return p + (q - p) * t; };
  // Blends along x first, then y, then z.
  return l(l(l(c[0][0][0], c[1][0][0], fx), l(c[0][1][0], c[1][1][0], fx), fy),
           l(l(c[0][0][1], c[1][0][1], fx), l(c[0][1][1], c[1][1][1], fx), fy), fz);
}

// Reads a description with JSON pointers in every error.
class Parser {
 public:
  explicit Parser(std::string file) : file_(std::move(file)) {}
  const std::string& file() const { return file_; }

  [[noreturn]] void Fail(const std::string& ptr, const std::string& msg) const {
    modelgen::Fail(file_, ptr, msg);
  }
  static std::string Key(const std::string& ptr, const std::string& k) { return ptr + "/" + k; }

  // Rejects unknown fields, so a misspelt name stops the build instead of quietly leaving a
  // default in place. It also establishes that obj is an object, which the lookups made afterwards
  // rely on.
  void CheckKeys(const json& obj, const std::string& ptr, std::initializer_list<const char*> allowed) const {
    if (!obj.is_object()) Fail(ptr, "expected an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool ok = false;
      for (const char* a : allowed) ok = ok || it.key() == a;
      if (!ok) Fail(Key(ptr, it.key()), "unknown field \"" + it.key() + "\"");
    }
  }
  // A value such as 1e39 is valid JSON but too large for a float, and the finite check catches it
  // after the conversion.
  float Num(const json& v, const std::string& ptr) const {
    if (!v.is_number()) Fail(ptr, "expected a number");
    float f = v.get<float>();
    if (!std::isfinite(f)) Fail(ptr, "number is not finite");
    return f;
  }
  // The default applies only when the key is absent. A present key of the wrong type, null
  // included, is an error.
  float Num(const json& obj, const char* key, const std::string& ptr, float def) const {
    auto it = obj.find(key);
    return it == obj.end() ? def : Num(*it, Key(ptr, key));
  }
  // Accepts lo..hi inclusive; the default itself is not range checked. A number written as 3.0 is
  // refused, because JSON parsing stores it as floating point.
  int Int(const json& obj, const char* key, const std::string& ptr, int def, int lo, int hi) const {
    auto it = obj.find(key);
    if (it == obj.end()) return def;
    if (!it->is_number_integer()) Fail(Key(ptr, key), "expected an integer");
    // Read wide and narrowed after the range check, so a value beyond int is reported rather than
    // cut down to one that looks valid.
    auto v = it->get<long long>();
    if (v < lo || v > hi)
      Fail(Key(ptr, key), "must be in " + std::to_string(lo) + ".." + std::to_string(hi));
    return static_cast<int>(v);
  }
  // Callers that require a field pass an empty default and test for it, so an explicitly empty
  // string is reported as missing too.
  std::string Str(const json& obj, const char* key, const std::string& ptr, const std::string& def) const {
    auto it = obj.find(key);
    if (it == obj.end()) return def;
    if (!it->is_string()) Fail(Key(ptr, key), "expected a string");
    return it->get<std::string>();
  }
  V3 Vec(const json& v, const std::string& ptr) const {
    if (!v.is_array() || v.size() != 3) Fail(ptr, "expected an array of 3 numbers");
    return {Num(v[0], ptr + "/0"), Num(v[1], ptr + "/1"), Num(v[2], ptr + "/2")};
  }
  // Unlike the scalar readers this one has no default: the field is required.
  V3 Vec(const json& obj, const char* key, const std::string& ptr) const {
    auto it = obj.find(key);
    if (it == obj.end()) Fail(Key(ptr, key), "missing field \"" + std::string(key) + "\"");
    return Vec(*it, Key(ptr, key));
  }
  int Axis(const json& obj, const char* key, const std::string& ptr, int def) const {
    auto it = obj.find(key);
    if (it == obj.end()) return def;
    if (it->is_string()) {
      auto s = it->get<std::string>();
      if (s == "x") return 0;
      if (s == "y") return 1;
      if (s == "z") return 2;
    }
    Fail(Key(ptr, key), "expected \"x\", \"y\" or \"z\"");
  }
  // Returns channels in 0..1 from either notation. "#ff8000" gives 255/255 = 1, 128/255 = 0.502
  // and 0. A string or array of the wrong form drops through to the one error at the end.
  Col Color(const json& v, const std::string& ptr) const {
    if (v.is_string()) {
      auto s = v.get<std::string>();
      // The digits are checked before std::stoul sees them, since it would accept a sign or
      // leading spaces and stop silently at the first bad character.
      if (s.size() == 7 && s[0] == '#' &&
          s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
        unsigned long n = std::stoul(s.substr(1), nullptr, 16);
        return {((n >> 16) & 255) / 255.0f, ((n >> 8) & 255) / 255.0f, (n & 255) / 255.0f};
      }
    } else if (v.is_array() && v.size() == 3) {
      Col c{Num(v[0], ptr + "/0"), Num(v[1], ptr + "/1"), Num(v[2], ptr + "/2")};
      for (int i = 0; i < 3; ++i) {
        float f = i == 0 ? c.r : (i == 1 ? c.g : c.b);
        if (f < 0 || f > 255) Fail(ptr + "/" + std::to_string(i), "colour channel must be in 0..255");
      }
      return {c.r / 255, c.g / 255, c.b / 255};
    }
    Fail(ptr, "expected a colour \"#rrggbb\" or [r, g, b]");
  }

  Material ParseMaterial(const json& m, const std::string& ptr) const {
    CheckKeys(m, ptr, {"color", "alpha", "noise", "blotch", "blotchScale", "gradient", "stripes", "grain", "edge"});
    Material mat;
    if (!m.contains("color")) Fail(Key(ptr, "color"), "missing field \"color\"");
    mat.color = Color(m["color"], Key(ptr, "color"));
    mat.alpha = Num(m, "alpha", ptr, 1);
    // A material with alpha below 1 counts as glass: BuildModel records the lowest such alpha
    // among the voxels that remain.
    if (mat.alpha <= 0 || mat.alpha > 1) Fail(Key(ptr, "alpha"), "must be in (0, 1]");
    mat.noise = Num(m, "noise", ptr, 0);
    mat.blotch = Num(m, "blotch", ptr, 0);
    mat.blotchScale = Num(m, "blotchScale", ptr, 6);
    // Shade divides coordinates by this scale, so zero must not get through.
    if (mat.blotchScale <= 0) Fail(Key(ptr, "blotchScale"), "must be positive");
    mat.edge = Num(m, "edge", ptr, 0);
    if (m.contains("gradient")) {
      std::string p = Key(ptr, "gradient");
      const json& g = m["gradient"];
      CheckKeys(g, p, {"axis", "from", "to"});
      // The presence of the object switches the effect on. An empty one runs from 1 to 1 and
      // changes nothing, whereas an empty "grain" below already darkens with its default strength.
      mat.gradient = true;
      mat.gradientAxis = Axis(g, "axis", p, 2);
      mat.gradientFrom = Num(g, "from", p, 1);
      mat.gradientTo = Num(g, "to", p, 1);
    }
    if (m.contains("stripes")) {
      std::string p = Key(ptr, "stripes");
      const json& s = m["stripes"];
      CheckKeys(s, p, {"axis", "period", "width", "offset", "color"});
      mat.stripes.on = true;
      mat.stripes.axis = Axis(s, "axis", p, 0);
      mat.stripes.period = Num(s, "period", p, 4);
      // The period is the divisor of std::fmod in Shade, and a zero there would give NaN.
      if (mat.stripes.period <= 0) Fail(Key(p, "period"), "must be positive");
      mat.stripes.width = Num(s, "width", p, 1);
      mat.stripes.offset = Num(s, "offset", p, 0);
      if (!s.contains("color")) Fail(Key(p, "color"), "missing field \"color\"");
      mat.stripes.color = Color(s["color"], Key(p, "color"));
    }
    if (m.contains("grain")) {
      std::string p = Key(ptr, "grain");
      const json& g = m["grain"];
      CheckKeys(g, p, {"axis", "strength", "scale"});
      mat.grain = true;
      mat.grainAxis = Axis(g, "axis", p, 0);
      mat.grainStrength = Num(g, "strength", p, 0.15f);
      mat.grainScale = Num(g, "scale", p, 0.35f);
    }
    return mat;
  }

 private:
  std::string file_;
};

// Working state of one BuildModel call. Shapes refer to materials by index, so the material list
// may only grow; removing or reordering entries would recolour shapes already parsed.
struct Builder {
  Model model;
  std::vector<Material> materials;
  std::map<std::string, int> materialIds;
  std::vector<Shape> shapes;
  uint32_t seed = 1;
};

// Returns an index into b.materials. A name must have been registered before the shapes are
// parsed; an inline object is appended as a nameless entry, so no other shape can refer to it.
int ResolveMaterial(const Parser& p, Builder& b, const json& v, const std::string& ptr) {
  if (v.is_string()) {
    auto it = b.materialIds.find(v.get<std::string>());
    if (it == b.materialIds.end()) p.Fail(ptr, "unknown material \"" + v.get<std::string>() + "\"");
    return it->second;
  }
  if (v.is_object()) {
    b.materials.push_back(p.ParseMaterial(v, ptr));
    return static_cast<int>(b.materials.size()) - 1;
  }
  p.Fail(ptr, "expected a material name or a material object");
}

// Turns one entry into one or more shapes: a row is expanded first, then the result is repeated,
// then mirrored. Five row items with a repeat count of 2 and mirror "xy" give 5 * 2 * 4 = 40
// shapes. They are appended in order, which matters because later shapes override earlier ones.
// The model's size must already be set, since mirroring uses it.
void ParseShape(const Parser& p, Builder& b, const json& s, const std::string& ptr, uint32_t index) {
  p.CheckKeys(s, ptr, {"shape", "op", "from", "to", "axis", "radius", "slope", "material", "repeat",
                       "mirror", "items", "width", "gap", "height", "colors", "tint", "seed", "comment"});
  std::string type = p.Str(s, "shape", ptr, "");
  if (type.empty()) p.Fail(Parser::Key(ptr, "shape"), "missing field \"shape\"");
  Shape base;
  std::string op = p.Str(s, "op", ptr, "add");
  if (op == "add") base.op = Op::Add;
  else if (op == "subtract") base.op = Op::Subtract;
  else if (op == "paint") base.op = Op::Paint;
  else p.Fail(Parser::Key(ptr, "op"), "expected \"add\", \"subtract\" or \"paint\"");
  base.from = p.Vec(s, "from", ptr);
  base.to = p.Vec(s, "to", ptr);
  for (int i = 0; i < 3; ++i)
    if (base.to[i] <= base.from[i]) p.Fail(Parser::Key(ptr, "to"), "every \"to\" must be greater than \"from\"");
  // The entry's position feeds the seed, so inserting a shape changes the random look of those
  // after it. The optional "seed" is mixed in on top, and its default 0 leaves the value as it is.
  base.seed = Hash(b.seed * 7919U + index) ^ static_cast<uint32_t>(p.Int(s, "seed", ptr, 0, 0, 1 << 30));
  // Carving needs no colour, so a material given on a subtracting shape is not even looked at.
  if (base.op != Op::Subtract) {
    if (!s.contains("material")) p.Fail(Parser::Key(ptr, "material"), "missing field \"material\"");
    base.material = ResolveMaterial(p, b, s["material"], Parser::Key(ptr, "material"));
  }
  base.axis = p.Axis(s, "axis", ptr, 2);
  base.radius = p.Num(s, "radius", ptr, 0);

  // Filled only by a row. For the other types it stays empty until the base shape is pushed after
  // the type checks.
  std::vector<Shape> out;
  if (type == "box") base.type = ShapeType::Box;
  else if (type == "roundbox") base.type = ShapeType::RoundBox;
  else if (type == "cylinder") base.type = ShapeType::Cylinder;
  else if (type == "ellipsoid" || type == "sphere") base.type = ShapeType::Ellipsoid;
  else if (type == "torus") {
    base.type = ShapeType::Torus;
    if (base.radius <= 0) p.Fail(Parser::Key(ptr, "radius"), "a torus needs a positive tube radius");
  } else if (type == "wedge") {
    base.type = ShapeType::Wedge;
    // "slope": "z-y" = height along z falls as y grows; "z+y" = it rises.
    std::string sl = p.Str(s, "slope", ptr, "z-y");
    // Gives -1 for a character that is not an axis. "z-y" yields rise 2, run 1 and a falling top;
    // "x+z" yields rise 0, run 2 and a rising one.
    auto ax = [](char c) { return c == 'x' ? 0 : c == 'y' ? 1 : c == 'z' ? 2 : -1; };
    if (sl.size() != 3 || ax(sl[0]) < 0 || ax(sl[2]) < 0 || sl[0] == sl[2] || (sl[1] != '-' && sl[1] != '+'))
      p.Fail(Parser::Key(ptr, "slope"), "expected e.g. \"z-y\" (rise axis, sign, run axis)");
    base.slopeRise = ax(sl[0]);
    base.slopeRun = ax(sl[2]);
    base.slopeDown = sl[1] == '-';
  } else if (type == "row") {
    // A row of boxes of random widths and heights along `axis`: books, planks, tiles.
    base.type = ShapeType::Box;
    std::string wp = Parser::Key(ptr, "width");
    if (!s.contains("width")) p.Fail(wp, "a row needs \"width\": [min, max]");
    const json& w = s["width"];
    if (!w.is_array() || w.size() != 2) p.Fail(wp, "expected [min, max]");
    float wmin = p.Num(w[0], wp + "/0"), wmax = p.Num(w[1], wp + "/1");
    // Widths are rounded to whole voxels, and a minimum of 1 keeps the rounded result from
    // becoming 0.
    if (wmin < 1 || wmax < wmin) p.Fail(wp, "need 1 <= min <= max");
    // Heights are fractions of the row's extent, so without "height" the items fill it fully.
    float hmin = 1, hmax = 1;
    if (s.contains("height")) {
      std::string hp = Parser::Key(ptr, "height");
      const json& h = s["height"];
      if (!h.is_array() || h.size() != 2) p.Fail(hp, "expected [min, max] fractions");
      hmin = p.Num(h[0], hp + "/0");
      hmax = p.Num(h[1], hp + "/1");
      if (hmin <= 0 || hmax > 1 || hmax < hmin) p.Fail(hp, "need 0 < min <= max <= 1");
    }
    float gap = p.Num(s, "gap", ptr, 0);
    std::vector<Col> colors;
    if (s.contains("colors")) {
      std::string cp = Parser::Key(ptr, "colors");
      if (!s["colors"].is_array() || s["colors"].empty()) p.Fail(cp, "expected a non-empty array of colours");
      for (size_t i = 0; i < s["colors"].size(); ++i) colors.push_back(p.Color(s["colors"][i], cp + "/" + std::to_string(i)));
    }
    // Brightness spread between items: 0.1 scales each item's colour by a factor from 0.9 to 1.1.
    float tint = p.Num(s, "tint", ptr, 0);
    int up = base.axis == 2 ? 1 : 2;  // heights vary along z unless the row itself runs along z
    uint32_t k = 0;
    // Stops when half a voxel or less is left. A row from 0 to 10 with widths of 4 and no gap
    // gives items at 0..4, 4..8 and 8..10, the last one clipped to the end.
    for (float pos = base.from[base.axis]; pos < base.to[base.axis] - 0.5f; ++k) {
      // One hash per item; hashing h + 1, h + 2 and h + 3 gives separate draws for height, colour
      // and tint. Changing these offsets changes how existing models look.
      uint32_t h = Hash(base.seed + k * 2654435761U);
      float wdt = std::round(wmin + (wmax - wmin) * Unit(h));
      float hgt = hmin + (hmax - hmin) * Unit(Hash(h + 1));
      Shape item = base;
      item.from[base.axis] = pos;
      item.to[base.axis] = std::min(pos + wdt, base.to[base.axis]);
      // Whole voxels, and at least one so that a low fraction cannot make the item vanish. An
      // extent of 20 with fraction 0.83 gives 16.6, rounded to 17.
      item.to[up] = base.from[up] + std::max(1.0f, std::round((base.to[up] - base.from[up]) * hgt));
      // Shade uses the shape's seed for grain and blotches, so neighbouring items do not share one
      // pattern.
      item.seed = h;
      Col c = colors.empty() ? b.materials[static_cast<size_t>(base.material)].color
                             : colors[Hash(h + 2) % colors.size()];
      float t = 1 + tint * (Unit(Hash(h + 3)) * 2 - 1);
      // Set even when no colours or tint are given. The item's colour then replaces the
      // material's, while noise, grain, stripes and the rest still come from the material.
      item.hasTint = true;
      item.tint = {c.r * t, c.g * t, c.b * t};
      out.push_back(item);
      pos += wdt + gap;
    }
  } else {
    p.Fail(Parser::Key(ptr, "shape"), "unknown shape \"" + type + "\"");
  }
  if (out.empty()) out.push_back(base);

  if (s.contains("repeat")) {
    std::string rp = Parser::Key(ptr, "repeat");
    const json& r = s["repeat"];
    p.CheckKeys(r, rp, {"count", "step"});
    // The count includes the original: copy 0 is not moved, so a count of 1 adds nothing. With
    // count 3 and an x step of 10, a shape starting at 2 appears at 2, 12 and 22.
    int count = p.Int(r, "count", rp, 1, 1, 256);
    V3 step = p.Vec(r, "step", rp);
    std::vector<Shape> rep;
    for (int i = 0; i < count; ++i)
      for (Shape sh : out) {
        for (int a = 0; a < 3; ++a) { sh.from[a] += step[a] * i; sh.to[a] += step[a] * i; }
        // Gives each copy its own seed so that grain and blotches vary between copies. Copy 0 is
        // rehashed as well.
        sh.seed = Hash(sh.seed + static_cast<uint32_t>(i));
        rep.push_back(sh);
      }
    out = std::move(rep);
  }
  if (s.contains("mirror")) {
    // Adds copies mirrored about the model's centre plane(s): "x", "y" or "xy".
    std::string mp = Parser::Key(ptr, "mirror");
    if (!s["mirror"].is_string()) p.Fail(mp, "expected \"x\", \"y\", \"z\" or a combination");
    std::string axes = s["mirror"].get<std::string>();
    const float size[3] = {static_cast<float>(b.model.sx), static_cast<float>(b.model.sy), static_cast<float>(b.model.sz)};
    // Each letter doubles the list, because it also mirrors the copies made by the letters before
    // it: "x" gives 2 shapes per original, "xy" gives 4.
    for (char c : axes) {
      int a = c == 'x' ? 0 : c == 'y' ? 1 : c == 'z' ? 2 : -1;
      if (a < 0) p.Fail(mp, "expected \"x\", \"y\", \"z\" or a combination");
      // Fixed before the loop, which appends to the same vector; testing against out.size() would
      // mirror the new copies too and never end.
      size_t n = out.size();
      for (size_t i = 0; i < n; ++i) {
        Shape m = out[i];
        // Low and high swap roles. In a model 20 wide, 2..5 becomes 15..18. Both lines read
        // out[i], since m.from has already been overwritten when m.to is set.
        m.from[a] = size[a] - out[i].to[a];
        m.to[a] = size[a] - out[i].from[a];
        // A wedge that falls along the mirrored axis has to rise along it in the copy.
        if (m.type == ShapeType::Wedge && m.slopeRun == a) m.slopeDown = !m.slopeDown;
        out.push_back(m);
      }
    }
  }
  for (auto& sh : out) b.shapes.push_back(sh);
}

// Tests one point, in practice a voxel centre, against the exact form. The bounding box is checked
// first, so the cases below only trim its corners and can assume the point lies within it.
bool Inside(const Shape& s, float px, float py, float pz) {
  const float p[3] = {px, py, pz};
  float c[3], h[3], q[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = (s.from[i] + s.to[i]) * 0.5f;
    h[i] = (s.to[i] - s.from[i]) * 0.5f;
    q[i] = p[i] - c[i];
    if (std::fabs(q[i]) > h[i]) return false;
  }
  switch (s.type) {
    case ShapeType::Box: return true;
    case ShapeType::RoundBox: {
      // Measures how far the point lies outside an inner box shrunk by the radius; the min keeps
      // that inner box from turning negative. With half size 5 and radius 2, a point 4.5 out on
      // one axis gives 1.5² = 2.25 <= 4 and is inside; 4.5 out on two axes gives 4.5 and is cut
      // away. Radius 0 leaves a plain box.
      float r = s.radius, d2 = 0;
      for (int i = 0; i < 3; ++i) {
        float e = std::fabs(q[i]) - (h[i] - std::min(r, h[i]));
        if (e > 0) d2 += e * e;
      }
      return d2 <= r * r;
    }
    case ShapeType::Cylinder: {
      // Offsets are scaled by the half extents, so unequal sides across the axis give an ellipse.
      float d = 0;
      for (int i = 0; i < 3; ++i)
        if (i != s.axis) d += (q[i] / h[i]) * (q[i] / h[i]);
      return d <= 1;
    }
    case ShapeType::Ellipsoid: {
      // Same scaling on all three axes. A 4x4x4 box has centres 0.5 or 1.5 from the middle and
      // half size 2; centres with two or more offsets of 1.5 sum to at least 1.19 and drop out,
      // which leaves 32 of 64 voxels.
      float d = 0;
      for (int i = 0; i < 3; ++i) d += (q[i] / h[i]) * (q[i] / h[i]);
      return d <= 1;
    }
    case ShapeType::Wedge: {
      // Both positions are fractions of the box, so the slope runs corner to corner whatever the
      // proportions. On a falling wedge a point a quarter of the way along is kept up to three
      // quarters of the height.
      float run = (p[s.slopeRun] - s.from[s.slopeRun]) / (s.to[s.slopeRun] - s.from[s.slopeRun]);
      float rise = (p[s.slopeRise] - s.from[s.slopeRise]) / (s.to[s.slopeRise] - s.from[s.slopeRise]);
      return rise <= (s.slopeDown ? 1 - run : run);
    }
    case ShapeType::Torus: {
      // Ring in the plane across `axis`, filling the box; tube radius `radius`.
      int a1 = (s.axis + 1) % 3, a2 = (s.axis + 2) % 3;
      // Radius of the tube's centre line, reduced by the tube radius so that the outer rim just
      // touches the box. A 20x20 box with radius 3 gives 10 - 3 = 7, and so a hole of radius 4. If
      // the sides differ, the shorter one sets the size and the ring stays round.
      float R = std::min(h[a1], h[a2]) - s.radius;
      float d = std::sqrt(q[a1] * q[a1] + q[a2] * q[a2]) - R;
      return d * d + q[s.axis] * q[s.axis] <= s.radius * s.radius;
    }
  }
  return false;
}

// Colour of one voxel, not clamped here. Stripes and gradient are placed relative to the shape, so
// they move with a repeated copy; noise, blotches and grain follow model coordinates. exposedAxes
// is the number of axes, 0..3, on which the voxel has an open side.
Col Shade(const Builder& b, const Shape& s, const Material& m, int x, int y, int z, int exposedAxes) {
  Col c = s.hasTint ? s.tint : m.color;
  const float p[3] = {x + 0.5f, y + 0.5f, z + 0.5f};
  if (m.stripes.on) {
    float t = std::fmod(p[m.stripes.axis] - s.from[m.stripes.axis] + m.stripes.offset, m.stripes.period);
    // std::fmod keeps the sign of its first argument, so a negative offset needs this shift. With
    // period 4 and offset -1 the first voxel gives -0.5, which becomes 3.5 and lies outside a
    // stripe of width 1.
    if (t < 0) t += m.stripes.period;
    if (t < m.stripes.width) c = m.stripes.color;
  }
  float k = 1;
  if (m.grain) {
    int a = m.grainAxis, u = (a + 1) % 3, v = (a + 2) % 3;
    float stretch[3] = {1, 1, 1};
    // The noise changes ten times more slowly along the grain, which draws it out into streaks:
    // after the division by 3 below, its cells are 30 voxels long and 3 across.
    stretch[a] = 1.0f / 10;
    float warp = ValueNoise(p[0] * stretch[0] / 3, p[1] * stretch[1] / 3, p[2] * stretch[2] / 3, s.seed);
    // Counted in whole light and dark cycles. The warp bends the bands by up to three cycles so
    // that they do not run as straight lines.
    float t = (p[u] * 0.8f + p[v] * 0.45f) * m.grainScale + warp * 3.0f;
    float band = 0.5f + 0.5f * std::sin(t * 6.2831853f);
    // Squaring the band keeps the dark lines narrow. The factor ranges from 1 - grainStrength to
    // 1, so for a strength in 0..1 grain only darkens.
    k *= 1 - m.grainStrength * band * band;
  }
  // Depends on the position and the model's seed but not on the shape, so a voxel keeps its jitter
  // when another shape takes it over.
  if (m.noise > 0) k *= 1 + m.noise * (Unit(Hash3(x, y, z, b.seed ^ 0x51ed27U)) * 2 - 1);
  if (m.blotch > 0)
    k *= 1 + m.blotch * (ValueNoise(p[0] / m.blotchScale, p[1] / m.blotchScale, p[2] / m.blotchScale, b.seed ^ s.seed) * 2 - 1);
  if (m.gradient) {
    int a = m.gradientAxis;
    // Spans the shape's own box, not the model. For a shape from 0 to 10 the first voxel has t =
    // 0.05, so a gradient from 1 to 0.6 starts at 0.98.
    float t = std::clamp((p[a] - s.from[a]) / (s.to[a] - s.from[a]), 0.0f, 1.0f);
    k *= m.gradientFrom + (m.gradientTo - m.gradientFrom) * t;
  }
  // A voxel in a flat face is open on one axis only; two or more means an edge or a corner.
  if (m.edge > 0 && exposedAxes >= 2) k *= 1 - m.edge;
  return {c.r * k, c.g * k, c.b * k};
}

// Red sits in the highest byte and alpha in the lowest, and Unpack must mirror this. The packed
// value serves as a map key, which gives the colours a fixed order from run to run.
uint32_t Pack(Rgba c) { return (uint32_t(c.r) << 24) | (uint32_t(c.g) << 16) | (uint32_t(c.b) << 8) | c.a; }
Rgba Unpack(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// Median cut over (r, g, b, alpha) weighted by use; alpha counts heavily so glass keeps its own entries.
std::vector<Rgba> Quantise(const std::map<uint32_t, uint32_t>& counts, size_t maxColors) {
  std::vector<std::pair<Rgba, uint32_t>> all;
  for (auto& [k, n] : counts) all.push_back({Unpack(k), n});
  // Few enough colours are returned unchanged, so averaging affects only models that exceed the
  // limit.
  if (all.size() <= maxColors) {
    std::vector<Rgba> out;
    for (auto& e : all) out.push_back(e.first);
    return out;
  }
  auto ch = [](const Rgba& c, int i) { return i == 0 ? c.r : i == 1 ? c.g : i == 2 ? c.b : c.a; };
  // A half-open range lo..hi within all. The boxes partition the list, and a split reorders
  // entries only inside its own range.
  struct Box { size_t lo, hi; };
  std::vector<Box> boxes{{0, all.size()}};
  auto spread = [&](const Box& bx, int& bestAxis) {
    int best = -1;
    for (int i = 0; i < 4; ++i) {
      int mn = 255, mx = 0;
      for (size_t j = bx.lo; j < bx.hi; ++j) { mn = std::min<int>(mn, ch(all[j].first, i)); mx = std::max<int>(mx, ch(all[j].first, i)); }
      // Alpha differences count eightfold: 10 steps of alpha weigh as much as 80 steps of red.
      int sp = (mx - mn) * (i == 3 ? 8 : 1);
      if (sp > best) { best = sp; bestAxis = i; }
    }
    return best;
  };
  while (boxes.size() < maxColors) {
    // One past the last box stands for "nothing to split" and ends the loop below.
    size_t pick = boxes.size();
    double pickScore = 0;
    int pickAxis = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].hi - boxes[i].lo < 2) continue;
      int axis = 0;
      double sp = spread(boxes[i], axis);
      double weight = 0;
      for (size_t j = boxes[i].lo; j < boxes[i].hi; ++j) weight += all[j].second;
      // Balances colour range against use, with the root damping large areas. A spread of 40 over
      // 100 voxels scores 400 and is split before a spread of 100 over 9 voxels, which scores 300.
      double score = sp * std::sqrt(weight);
      if (score > pickScore) { pickScore = score; pick = i; pickAxis = axis; }
    }
    if (pick == boxes.size()) break;
    Box bx = boxes[pick];
    // Stable, so colours equal on this channel keep their order and the palette does not depend on
    // the library's sort.
    std::stable_sort(all.begin() + static_cast<long>(bx.lo), all.begin() + static_cast<long>(bx.hi),
                     [&](auto& a, auto& c) { return ch(a.first, pickAxis) < ch(c.first, pickAxis); });
    double total = 0, half = 0;
    for (size_t j = bx.lo; j < bx.hi; ++j) total += all[j].second;
    // Finds the split by voxel use, not by number of colours. Uses of 1, 1 and 6 total 8; the
    // first two stay within half of that, so the 6 gets its own box.
    size_t mid = bx.lo;
    while (mid < bx.hi - 1 && half + all[mid].second <= total / 2) half += all[mid++].second;
    // When the first colour alone exceeds half the use, the walk has not moved and the low box
    // would be empty. The walk also stops before the last entry, so both parts hold at least one
    // colour.
    if (mid == bx.lo) mid = bx.lo + 1;
    boxes[pick] = {bx.lo, mid};
    boxes.push_back({mid, bx.hi});
  }
  std::vector<Rgba> out;
  for (auto& bx : boxes) {
    // Average weighted by use. The divisor cannot be zero, because each box holds a colour that
    // was counted at least once.
    double acc[4] = {0, 0, 0, 0}, w = 0;
    for (size_t j = bx.lo; j < bx.hi; ++j) {
      for (int i = 0; i < 4; ++i) acc[i] += ch(all[j].first, i) * double(all[j].second);
      w += all[j].second;
    }
    out.push_back({uint8_t(std::lround(acc[0] / w)), uint8_t(std::lround(acc[1] / w)),
                   uint8_t(std::lround(acc[2] / w)), uint8_t(std::lround(acc[3] / w))});
  }
  return out;
}

// Accepts comments in the text and converts the library's exceptions to ModelError, so bad syntax
// is reported with the file name like the other mistakes in a description.
json ParseJson(const std::string& text, const std::string& file) {
  try {
    return json::parse(text, nullptr, true, /*ignore_comments=*/true);
  } catch (const json::exception& e) {  // syntax errors and numbers out of range (406) alike
    throw ModelError(file + ": /: not valid JSON (" + std::string(e.what()) + ")");
  }
}

// An empty file yields an empty string: BuildModel then treats a library as absent, while a
// description fails as invalid JSON.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ModelError(path + ": cannot open file");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

// Cell value 0 marks an empty voxel; the others are palette positions plus one.
size_t Model::VoxelCount() const {
  return static_cast<size_t>(std::count_if(cells.begin(), cells.end(), [](uint8_t c) { return c != 0; }));
}

// Works on text alone and uses the two names only in messages. Materials and size have to be read
// before the shapes, which refer to both. The shapes are then rasterised in order, the surviving
// voxels shaded, and the colours reduced to a palette. Errors in the description are thrown as
// ModelError.
Model BuildModel(const std::string& text, const std::string& fileName, const std::string& libText,
                 const std::string& libName) {
  Builder b;
  if (!libText.empty()) {
    json lib = ParseJson(libText, libName);
    Parser lp(libName);
    lp.CheckKeys(lib, "", {"materials", "comment"});
    if (lib.contains("materials")) {
      if (!lib["materials"].is_object()) lp.Fail("/materials", "expected an object");
      for (auto it = lib["materials"].begin(); it != lib["materials"].end(); ++it) {
        b.materials.push_back(lp.ParseMaterial(it.value(), "/materials/" + it.key()));
        b.materialIds[it.key()] = static_cast<int>(b.materials.size()) - 1;
      }
    }
  }
  json d = ParseJson(text, fileName);
  Parser p(fileName);
  p.CheckKeys(d, "", {"name", "size", "category", "destructScale", "seed", "materials", "shapes", "comment"});
  b.model.name = p.Str(d, "name", "", "");
  if (b.model.name.empty()) p.Fail("/name", "missing field \"name\"");
  if (b.model.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
    p.Fail("/name", "use lower-case letters, digits and '_' only");
  b.model.category = p.Str(d, "category", "", "prop");
  static const std::set<std::string> kCategories{"furniture", "prop", "glass", "ragdoll", "structure"};
  if (!kCategories.count(b.model.category))
    p.Fail("/category", "expected furniture, prop, glass, ragdoll or structure");
  b.model.destructScale = p.Int(d, "destructScale", "", 1, 1, 8);
  b.seed = static_cast<uint32_t>(p.Int(d, "seed", "", 1, 0, 1 << 30));
  if (!d.contains("size")) p.Fail("/size", "missing field \"size\"");
  const json& sz = d["size"];
  if (!sz.is_array() || sz.size() != 3) p.Fail("/size", "expected [x, y, z]");
  int dims[3];
  for (int i = 0; i < 3; ++i) {
    std::string ptr = "/size/" + std::to_string(i);
    if (!sz[i].is_number_integer()) p.Fail(ptr, "expected an integer");
    auto v = sz[i].get<long long>();
    if (v < 1 || v > kMaxAxis) p.Fail(ptr, "must be in 1.." + std::to_string(kMaxAxis));
    dims[i] = static_cast<int>(v);
  }
  b.model.sx = dims[0]; b.model.sy = dims[1]; b.model.sz = dims[2];
  // Read after the library so that a material of the same name replaces the library's in the name
  // table. The library's entry stays in the list, and indices already handed out remain valid.
  if (d.contains("materials")) {
    if (!d["materials"].is_object()) p.Fail("/materials", "expected an object");
    for (auto it = d["materials"].begin(); it != d["materials"].end(); ++it) {
      b.materials.push_back(p.ParseMaterial(it.value(), "/materials/" + it.key()));
      b.materialIds[it.key()] = static_cast<int>(b.materials.size()) - 1;
    }
  }
  if (!d.contains("shapes") || !d["shapes"].is_array() || d["shapes"].empty())
    p.Fail("/shapes", "expected a non-empty array of shapes");
  for (size_t i = 0; i < d["shapes"].size(); ++i)
    ParseShape(p, b, d["shapes"][i], "/shapes/" + std::to_string(i), static_cast<uint32_t>(i));

  // Voxelise: each cell remembers the shape that last added or painted it.
  const int X = b.model.sx, Y = b.model.sy, Z = b.model.sz;
  // Index of the shape that owns each cell, -1 for empty. Keeping the shape instead of a colour
  // lets shading wait until the final solid is known, which the edge test needs.
  std::vector<int> owner(static_cast<size_t>(X) * Y * Z, -1);
  // x runs fastest, then y, then z, and model.cells uses the same layout. In a 10x5x4 model, (3,
  // 2, 1) is (1 * 5 + 2) * 10 + 3 = 73.
  auto idx = [&](int x, int y, int z) { return (static_cast<size_t>(z) * Y + y) * X + x; };
  for (size_t si = 0; si < b.shapes.size(); ++si) {
    const Shape& s = b.shapes[si];
    int lo[3], hi[3];
    const int dim[3] = {X, Y, Z};
    // Rounds outwards and clips to the grid, leaving the exact decision to Inside. A range of
    // -2.5..3.2 visits cells 0 to 3, and cell 3 is then refused because its centre is at 3.5. A
    // shape wholly outside gives an empty loop.
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::max(0, static_cast<int>(std::floor(s.from[a])));
      hi[a] = std::min(dim[a], static_cast<int>(std::ceil(s.to[a])));
    }
    for (int z = lo[2]; z < hi[2]; ++z)
      for (int y = lo[1]; y < hi[1]; ++y)
        for (int x = lo[0]; x < hi[0]; ++x) {
          if (!Inside(s, x + 0.5f, y + 0.5f, z + 0.5f)) continue;
          int& o = owner[idx(x, y, z)];
          // A later Add takes over cells that are already filled, so the last shape decides the
          // colour. Paint recolours filled cells only and never adds volume.
          if (s.op == Op::Add) o = static_cast<int>(si);
          else if (s.op == Op::Subtract) o = -1;
          else if (o >= 0) o = static_cast<int>(si);
        }
  }

  // Colour every voxel, then fit the colours into at most 255 palette entries.
  std::vector<uint32_t> colour(owner.size(), 0);
  std::map<uint32_t, uint32_t> counts;
  // Positions beyond the grid count as empty, so voxels on the model's border are exposed.
  auto filled = [&](int x, int y, int z) {
    return x >= 0 && y >= 0 && z >= 0 && x < X && y < Y && z < Z && owner[idx(x, y, z)] >= 0;
  };
  for (int z = 0; z < Z; ++z)
    for (int y = 0; y < Y; ++y)
      for (int x = 0; x < X; ++x) {
        int o = owner[idx(x, y, z)];
        if (o < 0) continue;
        const Shape& s = b.shapes[static_cast<size_t>(o)];
        const Material& m = b.materials[static_cast<size_t>(s.material)];
        // Counts axes, not faces: a thin sheet open on both sides still scores 1 and gets no edge
        // darkening.
        int exposed = (!filled(x - 1, y, z) || !filled(x + 1, y, z)) + (!filled(x, y - 1, z) || !filled(x, y + 1, z)) +
                      (!filled(x, y, z - 1) || !filled(x, y, z + 1));
        Col c = Shade(b, s, m, x, y, z, exposed);
        // Rounds to the nearest step and clamps, since shading can leave 0..1. For example 0.5
        // gives 127.5 and so 128, and 1.2 gives 255.
        auto q = [](float f) { return static_cast<uint8_t>(std::clamp(std::lround(f * 255), 0L, 255L)); };
        Rgba rgba{q(c.r), q(c.g), q(c.b), q(m.alpha)};
        if (m.alpha < 1) b.model.glassAlpha = std::min(b.model.glassAlpha, m.alpha);
        uint32_t key = Pack(rgba);
        colour[idx(x, y, z)] = key;
        ++counts[key];
      }
  // At most 255, because a cell is one byte and the value 0 is taken by empty voxels.
  std::vector<Rgba> pal = Quantise(counts, 255);
  b.model.colorCount = static_cast<int>(pal.size());
  for (size_t i = 0; i < pal.size(); ++i) b.model.palette[i] = pal[i];
  // Maps each distinct colour to its nearest palette entry once, instead of searching again for
  // each voxel.
  std::map<uint32_t, uint8_t> lookup;
  for (auto& [key, n] : counts) {
    (void)n;
    Rgba c = Unpack(key);
    int best = 0;
    long bestD = -1;
    for (size_t i = 0; i < pal.size(); ++i) {
      // Alpha has the same factor of 8 as in Quantise, so glass is not matched to an opaque entry
      // of similar colour. When distances tie, the lower index wins.
      long dr = c.r - pal[i].r, dg = c.g - pal[i].g, db = c.b - pal[i].b, da = (c.a - pal[i].a) * 8;
      long dd = dr * dr + dg * dg + db * db + da * da;
      if (bestD < 0 || dd < bestD) { bestD = dd; best = static_cast<int>(i); }
    }
    // Shifted by one to keep 0 for empty: cell value c refers to palette[c - 1].
    lookup[key] = static_cast<uint8_t>(best + 1);
  }
  b.model.cells.assign(owner.size(), 0);
  for (size_t i = 0; i < owner.size(); ++i)
    if (owner[i] >= 0) b.model.cells[i] = lookup[colour[i]];
  // Shapes can lie outside the grid, be too thin to cover a voxel centre or be carved away
  // completely, so this can only be checked at the end.
  if (b.model.VoxelCount() == 0) p.Fail("/shapes", "the shapes leave no voxels inside the model's size");
  return b.model;
}

// A look of another model: {"name", "base": NAME, "materials": {...}} takes the shapes, size and
// category of models/src/NAME.json and only swaps the materials it names, so a set of parts in
// new colours keeps the exact geometry of the original (a figure's joints sit where they did).
std::string ResolveLook(const std::string& text, const std::string& path,
                        const std::function<std::string(const std::string&)>& read) {
  json d = ParseJson(text, path);
  // A description without "base" is returned unchanged, and BuildModelFile relies on that to tell
  // the two kinds apart.
  if (!d.is_object() || !d.contains("base")) return text;
  Parser p(path);
  p.CheckKeys(d, "", {"name", "base", "materials", "comment"});
  if (!d["base"].is_string()) p.Fail("/base", "expected the name of another description");
  const std::string base = d["base"].get<std::string>();
  if (base.empty() || base.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
    p.Fail("/base", "use lower-case letters, digits and '_' only");
  const std::string dir =
      path.find('/') == std::string::npos ? std::string() : path.substr(0, path.find_last_of('/') + 1);
  // The base is looked up beside the look itself: "models/src/chair_red.json" with base "chair"
  // gives "models/src/chair.json".
  const std::string basePath = dir + base + ".json";
  // Without a reader callback the base comes from disk.
  json merged = ParseJson(read ? read(basePath) : ReadFile(basePath), basePath);
  if (!merged.is_object()) Fail(basePath, "/", "expected an object");
  // Looks are resolved one level deep only, so a chain or a cycle of bases cannot arise.
  if (merged.contains("base")) p.Fail("/base", "\"" + base + "\" is itself a look of another model; name that one");
  // The base's name is always replaced. If the look has none, null is stored and BuildModel
  // rejects it at /name, so the base's name cannot slip through.
  merged["name"] = d.contains("name") ? d["name"] : json();
  if (d.contains("materials")) {
    if (!d["materials"].is_object()) p.Fail("/materials", "expected an object");
    if (!merged.contains("materials")) merged["materials"] = json::object();
    for (auto it = d["materials"].begin(); it != d["materials"].end(); ++it) {
      // Only materials defined in the base description itself can be swapped; one that the base
      // takes from the library is not in this list.
      if (!merged["materials"].contains(it.key()))
        p.Fail("/materials/" + it.key(), "\"" + base + "\" has no material of this name to swap");
      // Replaces the whole material. Fields the look leaves out fall back to the parser's
      // defaults, not to the base's values.
      merged["materials"][it.key()] = it.value();
    }
  }
  return merged.dump();
}

// An empty libPath means no library. For a look, later errors carry a note in the file name,
// because their pointers refer to the merged description and may concern a shape that stands in
// the base.
Model BuildModelFile(const std::string& path, const std::string& libPath) {
  std::string lib = libPath.empty() ? std::string() : ReadFile(libPath);
  const std::string text = ReadFile(path);
  const std::string resolved = ResolveLook(text, path, nullptr);
  Model m = BuildModel(resolved, resolved == text ? path : path + " (with the shapes of its base)", lib, libPath);
  // The build names each output after its description file, so the two must agree.
  std::string stem = path.substr(path.find_last_of('/') + 1);
  // Drops only the last extension; a name without a dot is kept whole.
  stem = stem.substr(0, stem.rfind('.'));
  if (m.name != stem) Fail(path, "/name", "must equal the file name \"" + stem + "\"");
  return m;
}

}  // namespace rb::modelgen
