#pragma once
// Builds voxel models from small JSON descriptions (shapes + materials) and writes them as
// MagicaVoxel VOX files. Coordinates are VOX ones: x right, y back (the front of a piece of
// furniture faces -y), z up. One voxel is one world unit, about 6.25 cm.
//
// Description (comments allowed):
//   {"name": "crate" (= file name), "size": [x, y, z] (1..256), "category": "prop",
//    "destructScale": 1, "seed": 1, "materials": {NAME: MATERIAL}, "shapes": [SHAPE, ...]}
// MATERIAL: {"color": "#rrggbb" | [r, g, b], "alpha": 1 (glass < 1), "noise": per-voxel jitter,
//    "blotch": low-frequency variation, "blotchScale": 6, "edge": darkening of outer edges,
//    "gradient": {"axis", "from", "to"} brightness across the shape, "stripes": {"axis",
//    "period", "width", "offset", "color"}, "grain": {"axis", "strength", "scale"} wood grain}.
//    Shapes name a material of the file or of the shared library, or give one inline.
// SHAPE: {"shape": box | roundbox | cylinder | sphere | ellipsoid | wedge | torus | row,
//    "op": add | subtract | paint (recolours filled voxels only), "from": [x, y, z], "to": [...],
//    "material", "axis": cylinder/torus axis or row direction, "radius": roundbox corner or
//    torus tube, "slope": wedge as "z-y" (top falls as y grows), "repeat": {"count", "step"},
//    "mirror": "x" | "y" | "xy" (extra copies mirrored about the model's centre),
//    row only: "width": [min, max], "gap", "height": [min, max] fractions, "colors", "tint"}.
// A voxel belongs to a shape when its centre lies inside; shapes apply in order.
// A look of another model: {"name", "base": "other_model", "materials": {...}} builds the shapes of
// other_model.json (same folder) with the materials it names swapped; nothing else may be given.
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rb::modelgen {

// "file: /json/pointer: message"
struct ModelError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

inline constexpr int kMaxAxis = 256;

struct Model {
  std::string name;
  std::string category = "prop";   // furniture / prop / glass / ragdoll / structure
  int destructScale = 1;
  float glassAlpha = 1.0f;         // < 1 when the model holds glass voxels (palette alpha below 255)
  int sx = 0, sy = 0, sz = 0;
  std::vector<uint8_t> cells;      // sx*sy*sz palette indices, 0 = empty; x fastest, then y, then z
  std::array<Rgba, 256> palette{}; // colour of index i is palette[i - 1]
  int colorCount = 0;              // entries of palette in use

  uint8_t At(int x, int y, int z) const {
    return cells[(static_cast<size_t>(z) * sy + y) * sx + x];
  }
  size_t VoxelCount() const;
};

// Builds a model from description text. fileName names the file in errors; libText is an
// optional shared material library ({"materials": {...}}) and libName its file name.
Model BuildModel(const std::string& text, const std::string& fileName,
                 const std::string& libText = {}, const std::string& libName = {});
// The description a look stands for: its base's with the look's materials swapped in (text that is
// not a look comes back as it is). `read` gives the text of a file by path (null: read from disk).
std::string ResolveLook(const std::string& text, const std::string& path,
                        const std::function<std::string(const std::string&)>& read);
// Reads and builds a description file (and the optional library file), looks resolved.
Model BuildModelFile(const std::string& path, const std::string& libPath = {});

// The VOX (version 150) bytes of a model: MAIN with SIZE, XYZI and RGBA children.
std::vector<uint8_t> EncodeVox(const Model& m);
void WriteVox(const Model& m, const std::string& path);

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
};
// A 3/4 view from the front left, above, with per-face shading; pixelsPerVoxel sets the size.
Picture RenderPreview(const Model& m, float pixelsPerVoxel);
// Picture of tiles (cell x cell pixels), columns wide, each model fitted into its tile.
Picture RenderSheet(const std::vector<Model>& models, int cell, int columns);
void WritePng(const Picture& p, const std::string& path);

}  // namespace rb::modelgen
