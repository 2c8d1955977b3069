// Software 3/4 view of a model: one orthographic ray per pixel marched through the grid.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/modelgen/ModelGen.h"

namespace rb::modelgen {
namespace {

// Turns a model into an RGBA picture by sending parallel rays through its voxel grid. MakeView
// sets the camera axes and Extents measures how large the box appears along them; the render
// functions size or scale the picture from that, and Draw repeats the same calculation to place
// its pixels. For each pixel Trace lists the voxels hit, nearest first, and Draw blends them
// starting from the farthest. RenderSheet does this per tile and adds a border and a name.
struct F3 {
  float x, y, z;
};
F3 operator+(F3 a, F3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
F3 operator*(F3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(F3 a, F3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
F3 Norm(F3 a) { return a * (1.0f / std::sqrt(Dot(a, a))); }
F3 Cross(F3 a, F3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

struct View {
  F3 fwd, right, up, centre;
};

// The three axes are unit length and at right angles. The cross product with z comes out shorter
// than 1 and needs Norm; up is the product of two perpendicular unit vectors and does not. With
// these angles fwd is about (0.48, 0.70, -0.52), and right has no z part, so upright edges stay
// upright in the picture.
View MakeView(const Model& m) {
  const float az = 0.6f, el = 0.55f;  // from the front left, above
  F3 toCam{-std::sin(az) * std::cos(el), -std::cos(az) * std::cos(el), std::sin(el)};
  View v;
  v.fwd = toCam * -1.0f;
  v.right = Norm(Cross(v.fwd, {0, 0, 1}));
  v.up = Cross(v.right, v.fwd);
  v.centre = {m.sx * 0.5f, m.sy * 0.5f, m.sz * 0.5f};
  return v;
}

// Screen extents of the model's box in voxel units.
void Extents(const Model& m, const View& v, float& x0, float& x1, float& y0, float& y1) {
  x0 = y0 = 1e9f;
  x1 = y1 = -1e9f;
  // The low three bits of i choose a corner, so i = 5 is (sx, 0, sz). Distances are taken from the
  // model's centre, the origin Draw also uses for its rays.
  for (int i = 0; i < 8; ++i) {
    F3 c{(i & 1) ? float(m.sx) : 0, (i & 2) ? float(m.sy) : 0, (i & 4) ? float(m.sz) : 0};
    F3 d = c + v.centre * -1.0f;
    float sx = Dot(d, v.right), sy = Dot(d, v.up);
    x0 = std::min(x0, sx); x1 = std::max(x1, sx);
    y0 = std::min(y0, sy); y1 = std::max(y1, sy);
  }
}

struct Hit {
  uint8_t index;
  int face, sign;  // axis of the face entered and its side
};

// Marches one ray, collecting the see-through voxels it passes up to the first opaque one.
void Trace(const Model& m, F3 o, F3 d, std::vector<Hit>& hits) {
  hits.clear();
  const float size[3] = {float(m.sx), float(m.sy), float(m.sz)};
  float oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z};
  float t0 = 0, t1 = 1e9f;
  int enterAxis = 0;
  // Clips the ray against the box one axis at a time: t0 ends as the latest entry, t1 as the
  // earliest exit, and the axis that last raised t0 is the face entered. A ray parallel to a pair
  // of planes would divide by zero, so it is only tested for lying between them.
  for (int a = 0; a < 3; ++a) {
    if (std::fabs(dd[a]) < 1e-9f) {
      if (oo[a] < 0 || oo[a] > size[a]) return;
      continue;
    }
    float ta = (0 - oo[a]) / dd[a], tb = (size[a] - oo[a]) / dd[a];
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) { t0 = ta; enterAxis = a; }
    t1 = std::min(t1, tb);
  }
  if (t0 > t1) return;
  float p[3];
  int cell[3], step[3];
  float tMax[3], tDelta[3];
  for (int a = 0; a < 3; ++a) {
    // The small step past the entry point keeps rounding from landing just outside the box; the
    // clamp below catches what is left.
    p[a] = oo[a] + dd[a] * (t0 + 1e-4f);
    cell[a] = std::clamp(static_cast<int>(std::floor(p[a])), 0, static_cast<int>(size[a]) - 1);
    step[a] = dd[a] > 0 ? 1 : -1;
    tDelta[a] = std::fabs(dd[a]) < 1e-9f ? 1e9f : std::fabs(1.0f / dd[a]);
    // Distance to the next cell wall in voxels, which tDelta turns into ray length. At p = 2.3
    // with direction 0.5 the wall is 0.7 away and tDelta is 2, so tMax is 1.4.
    float next = dd[a] > 0 ? cell[a] + 1 - p[a] : p[a] - cell[a];
    tMax[a] = std::fabs(dd[a]) < 1e-9f ? 1e9f : next * tDelta[a];
  }
  int face = enterAxis;
  uint8_t last = 0;
  // A straight path through a 256-cube crosses at most 766 cells, so this bound does not cut a
  // march short in a model within kMaxAxis.
  for (int guard = 0; guard < 1024; ++guard) {
    uint8_t c = m.At(cell[0], cell[1], cell[2]);
    // Inside a block of glass only its surface counts.
    bool stillInGlass = c && last && m.palette[last - 1].a < 255 && m.palette[c - 1].a < 255;
    if (c && !stillInGlass) {
      // Moving towards +y means entering through the -y face, hence the negated step.
      hits.push_back({c, face, -step[face]});
      if (m.palette[c - 1].a == 255 || hits.size() >= 8) return;
    }
    // Empty cells are remembered too, so a second pane behind a gap counts as a new surface.
    last = c;
    int a = tMax[0] < tMax[1] ? (tMax[0] < tMax[2] ? 0 : 2) : (tMax[1] < tMax[2] ? 1 : 2);
    cell[a] += step[a];
    if (cell[a] < 0 || cell[a] >= static_cast<int>(size[a])) return;
    tMax[a] += tDelta[a];
    face = a;
  }
}

void Draw(const Model& m, Picture& pic, int ox, int oy, float ppv) {
  View v = MakeView(m);
  float x0, x1, y0, y1;
  Extents(m, v, x0, x1, y0, y1);
  int w = static_cast<int>(std::ceil((x1 - x0) * ppv)), h = static_cast<int>(std::ceil((y1 - y0) * ppv));
  std::vector<Hit> hits;
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      int X = ox + px, Y = oy + py;
      if (X < 0 || Y < 0 || X >= pic.w || Y >= pic.h) continue;
      // Samples the middle of the pixel. Picture rows run down while view y runs up, so row 0
      // starts from y1.
      float sx = x0 + (px + 0.5f) / ppv, sy = y1 - (py + 0.5f) / ppv;
      // Stepping back 400 puts the origin in front of the box, since half the diagonal of a
      // 256-cube is about 222.
      F3 o = v.centre + v.right * sx + v.up * sy + v.fwd * -400.0f;
      Trace(m, o, v.fwd, hits);
      if (hits.empty()) continue;
      uint8_t* dst = &pic.rgba[(static_cast<size_t>(Y) * pic.w + X) * 4];
      // Composite back to front over the background.
      for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        // Per-face light: tops brightest, the front a little less, sides darker.
        float light = it->face == 2 ? (it->sign > 0 ? 1.0f : 0.45f)
                      : it->face == 1 ? (it->sign < 0 ? 0.82f : 0.6f)
                                      : (it->sign < 0 ? 0.68f : 0.55f);
        Rgba c = m.palette[it->index - 1];
        // Glass of 200 with alpha 128, fully lit over 100, gives 100.4 + 49.8, stored as 150; an
        // opaque voxel has a = 1 and replaces what was there.
        float a = c.a / 255.0f;
        dst[0] = static_cast<uint8_t>(std::min(255.0f, c.r * light * a + dst[0] * (1 - a)));
        dst[1] = static_cast<uint8_t>(std::min(255.0f, c.g * light * a + dst[1] * (1 - a)));
        dst[2] = static_cast<uint8_t>(std::min(255.0f, c.b * light * a + dst[2] * (1 - a)));
      }
      dst[3] = 255;
    }
}

// 3x5 glyphs for tile labels, rows top to bottom, 3 bits each.
struct Glyph {
  char c;
  uint16_t bits;
};
constexpr Glyph kFont[] = {
    {'0', 0b111101101101111},
    {'1', 0b010110010010111},
    {'2', 0b110001010100111},
    {'3', 0b110001010001110},
    {'4', 0b101101111001001},
    {'5', 0b111100110001110},
    {'6', 0b011100111101111},
    {'7', 0b111001010010010},
    {'8', 0b111101111101111},
    {'9', 0b111101111001110},
    {'_', 0b000000000000111},
    {'a', 0b010101111101101},
    {'b', 0b110101110101110},
    {'c', 0b011100100100011},
    {'d', 0b110101101101110},
    {'e', 0b111100110100111},
    {'f', 0b111100110100100},
    {'g', 0b011100101101011},
    {'h', 0b101101111101101},
    {'i', 0b111010010010111},
    {'j', 0b001001001101010},
    {'k', 0b101101110101101},
    {'l', 0b100100100100111},
    {'m', 0b101111111101101},
    {'n', 0b110101101101101},
    {'o', 0b010101101101010},
    {'p', 0b110101110100100},
    {'q', 0b010101101110011},
    {'r', 0b110101110101101},
    {'s', 0b011100010001110},
    {'t', 0b111010010010010},
    {'u', 0b101101101101111},
    {'v', 0b101101101101010},
    {'w', 0b101101111111101},
    {'x', 0b101101010101101},
    {'y', 0b101101010010010},
    {'z', 0b111001010100111},
};

// Characters with no glyph, capitals among them, draw nothing but still take up their width.
void Label(Picture& pic, int x, int y, const std::string& text, int scale) {
  for (char ch : text) {
    for (const Glyph& g : kFont) {
      if (g.c != ch) continue;
      for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c) {
          // Bit 14 is the top left dot and bit 0 the bottom right, so row 0, column 1 reads bit
          // 13.
          if (!((g.bits >> (14 - (r * 3 + c))) & 1)) continue;
          for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) {
              int px = x + c * scale + dx, py = y + r * scale + dy;
              if (px < 0 || py < 0 || px >= pic.w || py >= pic.h) continue;
              uint8_t* d = &pic.rgba[(static_cast<size_t>(py) * pic.w + px) * 4];
              d[0] = d[1] = d[2] = 40;
            }
        }
    }
    x += 4 * scale;
  }
}

Picture Blank(int w, int h) {
  Picture p;
  p.w = w;
  p.h = h;
  p.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    p.rgba[i] = 210; p.rgba[i + 1] = 214; p.rgba[i + 2] = 220; p.rgba[i + 3] = 255;
  }
  return p;
}

}  // namespace

Picture RenderPreview(const Model& m, float ppv) {
  View v = MakeView(m);
  float x0, x1, y0, y1;
  Extents(m, v, x0, x1, y0, y1);
  Picture pic = Blank(static_cast<int>(std::ceil((x1 - x0) * ppv)) + 8, static_cast<int>(std::ceil((y1 - y0) * ppv)) + 8);
  Draw(m, pic, 4, 4, ppv);
  return pic;
}

Picture RenderSheet(const std::vector<Model>& models, int cell, int columns) {
  // Rounds up: 7 models in 3 columns need 3 rows. columns must be at least 1, and an empty list
  // still gives one blank row.
  int rows = (static_cast<int>(models.size()) + columns - 1) / columns;
  Picture pic = Blank(cell * columns, cell * std::max(rows, 1));
  for (size_t i = 0; i < models.size(); ++i) {
    const Model& m = models[i];
    View v = MakeView(m);
    float x0, x1, y0, y1;
    Extents(m, v, x0, x1, y0, y1);
    // Every tile at the same scale as the largest model would make props tiny; fit each one.
    float ppv = (cell - 24) / std::max(x1 - x0, y1 - y0);  // room for the label below
    int w = static_cast<int>(std::ceil((x1 - x0) * ppv)), h = static_cast<int>(std::ceil((y1 - y0) * ppv));
    int cx = static_cast<int>(i) % columns * cell, cy = static_cast<int>(i) / columns * cell;
    for (int k = 0; k < cell; ++k) {  // thin tile border
      for (int e : {0, cell - 1}) {
        auto px = [&](int x, int y) { uint8_t* d = &pic.rgba[(static_cast<size_t>(y) * pic.w + x) * 4]; d[0] = d[1] = d[2] = 170; };
        px(cx + k, cy + e);
        px(cx + e, cy + k);
      }
    }
    // h is about cell - 24 at most, which leaves 4 pixels above and 20 below; the label's 10 pixel
    // rows start 14 from the bottom.
    Draw(m, pic, cx + (cell - w) / 2, cy + (cell - 16 - h) / 2, ppv);
    Label(pic, cx + 4, cy + cell - 14, m.name, 2);
  }
  return pic;
}

void WritePng(const Picture& p, const std::string& path) {
  if (!stbi_write_png(path.c_str(), p.w, p.h, 4, p.rgba.data(), p.w * 4))
    throw ModelError(path + ": cannot write PNG");
}

}  // namespace rb::modelgen
