// The model generator: its VOX output checked by an independent reader, the shapes it
// voxelises, its palette and its error messages.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include "TestData.h"
#include "tools/modelgen/ModelGen.h"

namespace fs = std::filesystem;
using namespace rb::modelgen;

namespace {

// Constants in one source file are initialised in the order they are defined, so this one has to
// stay above `kLib`, which is built from it.
const std::string kAssets = RUBBLE_ASSET_DIR;
const std::string kLib = kAssets + "/models/materials.json";

// What `ParseVox` found, kept apart from the generator's `Model` so the two can be compared. A
// voxel is x, y, z and colour index. Indices start at 1, so the colour of index c is `rgba[c -
// 1]`.
struct Vox {
  int sx = 0, sy = 0, sz = 0;
  std::vector<std::array<uint8_t, 4>> voxels;
  std::vector<Rgba> rgba;
};

// Assembles a little-endian value whatever the host's byte order: bytes 96 00 00 00 (hex) give
// 150. Each byte is widened to unsigned first, because shifting a promoted int by 24 could reach
// its sign bit. The four bytes from `at` must lie inside `b`; nothing is checked here.
int32_t I32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(b[at + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

// A minimal reader written from the format description only; it records a failure for every
// rule the file breaks.
Vox ParseVox(const std::vector<uint8_t>& b) {
  Vox v;
  // The checks are EXPECT throughout because gtest's ASSERT macros need a function returning void.
  // A failed check therefore does not stop the parse, and the explicit returns do that where
  // reading on makes no sense.
  EXPECT_GE(b.size(), 20u);
  if (b.size() < 20) return v;
  EXPECT_EQ(0, std::memcmp(b.data(), "VOX ", 4));
  EXPECT_EQ(150, I32(b, 4));
  EXPECT_EQ(0, std::memcmp(b.data() + 8, "MAIN", 4));
  EXPECT_EQ(0, I32(b, 12));
  // The 20 bytes are the file header (tag and version, 8) plus MAIN's own chunk header (id and two
  // sizes, 12). A file of 1100 bytes must state 1080 here.
  EXPECT_EQ(b.size(), 20u + static_cast<size_t>(I32(b, 16))) << "MAIN children must cover the rest of the file";
  size_t at = 20;
  bool haveSize = false, haveXyzi = false;
  // Each turn needs a whole 12-byte chunk header. A shorter remainder ends the loop and is
  // reported by the size check after it.
  while (at + 12 <= b.size()) {
    std::string id(reinterpret_cast<const char*>(&b[at]), 4);
    // `n` is the byte count of the chunk's own content and `m` that of its children, neither
    // including the 12-byte header.
    int32_t n = I32(b, at + 4), m = I32(b, at + 8);
    EXPECT_EQ(0, m) << id << " has no children";
    size_t content = at + 12;
    EXPECT_LE(content + static_cast<size_t>(n), b.size()) << id << " overruns the file";
    // The EXPECT above only records the overrun; this return keeps the branches below from working
    // on a chunk cut off by the end of the file.
    if (content + static_cast<size_t>(n) > b.size()) return v;
    if (id == "SIZE") {
      EXPECT_EQ(12, n);
      v.sx = I32(b, content); v.sy = I32(b, content + 4); v.sz = I32(b, content + 8);
      haveSize = true;
    } else if (id == "XYZI") {
      EXPECT_TRUE(haveSize) << "XYZI must follow SIZE";
      int32_t count = I32(b, content);
      // The content is a 4-byte count and then 4 bytes per voxel, so 680 voxels make 4 + 2720 =
      // 2724 bytes.
      EXPECT_EQ(static_cast<size_t>(n), 4 + 4 * static_cast<size_t>(count));
      for (int32_t i = 0; i < count; ++i) {
        const uint8_t* p = &b[content + 4 + 4 * static_cast<size_t>(i)];
        v.voxels.push_back({p[0], p[1], p[2], p[3]});
      }
      haveXyzi = true;
    } else if (id == "RGBA") {
      // 256 entries of 4 bytes. They are appended in file order, so entry 0 is the colour of index
      // 1.
      EXPECT_EQ(1024, n);
      for (int i = 0; i < 256; ++i) {
        const uint8_t* p = &b[content + 4 * static_cast<size_t>(i)];
        v.rgba.push_back({p[0], p[1], p[2], p[3]});
      }
    } else {
      // An unknown chunk fails the test but is still stepped over by its sizes, so the chunks
      // after it are checked too.
      ADD_FAILURE() << "unexpected chunk " << id;
    }
    at = content + static_cast<size_t>(n) + static_cast<size_t>(m);
  }
  EXPECT_EQ(at, b.size()) << "chunk sizes must add up to the file size";
  EXPECT_TRUE(haveSize && haveXyzi);
  // Catches a missing RGBA chunk (0 entries) as well as a repeated one (512), since each chunk
  // appends its entries.
  EXPECT_EQ(256u, v.rgba.size());
  return v;
}

std::vector<fs::path> ModelSources() {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(kAssets + "/models/src"))
    if (e.path().extension() == ".json") out.push_back(e.path());
  // Directory iteration has no defined order; sorting makes the tests visit the models in the same
  // sequence on every machine.
  std::sort(out.begin(), out.end());
  return out;
}

// A file that cannot be opened gives an empty vector, not an error, which is why the caller
// asserts that the file exists first.
std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Wraps shapes in the smallest complete description: name "t", an 8-cell cube unless `size` says
// otherwise, and one plain grey material "m". `shapes` is spliced between the array's brackets, so
// several shapes are passed separated by commas.
std::string Describe(const std::string& shapes, const std::string& size = "[8, 8, 8]",
                     const std::string& extra = "") {
  return R"({"name": "t", "size": )" + size + extra + R"(, "materials": {"m": {"color": "#808080"}}, "shapes": [)" +
         shapes + "]}";
}

}  // namespace

// Every shipped model: the bytes read back by the independent reader give the intended size and
// exactly the voxels and colours the generator built, and the build wrote those same bytes.
TEST(ModelGen, EveryShippedModelIsValidVoxMatchingItsDescription) {
  auto sources = ModelSources();
  ASSERT_GE(sources.size(), 30u);
  for (const auto& src : sources) {
    SCOPED_TRACE(src.string());
    Model m = BuildModelFile(src.string(), kLib);
    // 256 is the limit because a voxel's coordinate is stored in one byte, 0 to 255.
    EXPECT_TRUE(m.sx >= 1 && m.sy >= 1 && m.sz >= 1 && m.sx <= 256 && m.sy <= 256 && m.sz <= 256);
    // Index 0 marks an empty cell in `At`, which leaves 255 of the 256 byte values for colours.
    EXPECT_LE(m.colorCount, 255);
    EXPECT_GE(m.colorCount, 4) << "a single flat colour is not enough shading";
    auto bytes = EncodeVox(m);
    Vox v = ParseVox(bytes);
    EXPECT_EQ(m.sx, v.sx);
    EXPECT_EQ(m.sy, v.sy);
    EXPECT_EQ(m.sz, v.sz);
    // Equal counts, together with the loop's checks that every voxel read is in range, unique and
    // the same in the model, show that none was lost or added.
    EXPECT_EQ(m.VoxelCount(), v.voxels.size());
    std::set<int> seen;
    for (auto& [x, y, z, c] : v.voxels) {
      ASSERT_TRUE(x < v.sx && y < v.sy && z < v.sz) << int(x) << "," << int(y) << "," << int(z);
      // Must stop the test on failure: index 0 would make the palette lookup below read entry -1.
      ASSERT_TRUE(c >= 1 && c <= m.colorCount) << "colour index " << int(c);
      ASSERT_EQ(m.At(x, y, z), c);
      // Packs the position into one number, unique because each coordinate is below 256: x 3, y 2,
      // z 1 gives (1 * 256 + 2) * 256 + 3 = 66051. `insert` returns false in `second` for a
      // repeat.
      ASSERT_TRUE(seen.insert((z * 256 + y) * 256 + x).second) << "voxel written twice";
      EXPECT_EQ(m.palette[c - 1], v.rgba[c - 1]);
    }
    fs::path built = fs::path(RUBBLE_GEN_ASSET_DIR) / "models" / (m.name + ".vox");
    ASSERT_TRUE(fs::exists(built)) << built;
    EXPECT_EQ(bytes, ReadBytes(built)) << "build output differs: generation is not deterministic or stale";
  }
}

// The committed model list names every model once, with the size and category it is built with.
TEST(ModelGen, ModelListAgreesWithDescriptions) {
  std::ifstream in(kAssets + "/models/models.json");
  ASSERT_TRUE(in);
  auto doc = nlohmann::json::parse(in);
  std::map<std::string, nlohmann::json> listed;
  // `emplace` does not overwrite, so a name listed twice returns false and fails here.
  for (auto& e : doc["models"]) EXPECT_TRUE(listed.emplace(e["name"].get<std::string>(), e).second);
  auto sources = ModelSources();
  // With the lookup of every source below, equal counts also rule out list entries that have no
  // description.
  EXPECT_EQ(sources.size(), listed.size());
  for (const auto& src : sources) {
    Model m = BuildModelFile(src.string(), kLib);
    // ASSERT, because `operator[]` on the next line would quietly insert a null entry for a
    // missing name.
    ASSERT_TRUE(listed.count(m.name)) << m.name << " missing from models.json";
    auto& e = listed[m.name];
    EXPECT_EQ(e["size"], nlohmann::json({m.sx, m.sy, m.sz})) << m.name;
    EXPECT_EQ(e["category"], m.category) << m.name;
    EXPECT_EQ(e["destructScale"], m.destructScale) << m.name;
    // Both sides are booleans: an entry carries `glassAlpha` exactly when the model has
    // see-through material, and opaque models must leave the key out.
    EXPECT_EQ(e.contains("glassAlpha"), m.glassAlpha < 1) << m.name;
  }
}

// The cells pin down the edges of each shape. `from` is inclusive and `to` exclusive: a box from x
// 2 to 4 fills 2 and 3. Mirroring in an 8-wide grid sends x 0 to 7, and a repeat count of 3
// includes the first copy, giving x 0, 3 and 6. Shapes apply in order, so a paint that comes
// before any solid fills nothing and cell (1, 1, 1) stays empty.
TEST(ModelGen, ShapesFillTheVoxelsTheyDescribe) {
  struct Case {
    const char* shapes;
    std::vector<std::array<int, 3>> filled, empty;
  } cases[] = {
      {R"({"shape": "box", "from": [2, 0, 0], "to": [4, 8, 1], "material": "m"})", {{2, 0, 0}, {3, 7, 0}}, {{1, 0, 0}, {4, 0, 0}, {2, 0, 1}}},
      {R"({"shape": "cylinder", "axis": "x", "from": [0, 0, 0], "to": [8, 8, 8], "material": "m"})", {{0, 4, 4}, {7, 3, 3}, {5, 0, 4}}, {{0, 0, 0}, {7, 7, 7}, {3, 0, 0}}},
      {R"({"shape": "sphere", "from": [0, 0, 0], "to": [8, 8, 8], "material": "m"})", {{4, 4, 4}, {0, 4, 4}, {4, 4, 7}}, {{0, 0, 4}, {7, 7, 7}}},
      {R"({"shape": "wedge", "slope": "z-y", "from": [0, 0, 0], "to": [8, 8, 8], "material": "m"})", {{0, 0, 7}, {0, 7, 0}}, {{0, 7, 7}, {0, 5, 5}}},
      {R"({"shape": "box", "from": [0, 0, 0], "to": [8, 8, 8], "material": "m"},
          {"shape": "box", "op": "subtract", "from": [1, 1, 1], "to": [7, 7, 8]})", {{0, 0, 0}, {3, 3, 0}}, {{3, 3, 1}, {6, 6, 7}}},
      {R"({"shape": "box", "from": [0, 0, 0], "to": [1, 1, 1], "material": "m", "mirror": "xy"})", {{0, 0, 0}, {7, 0, 0}, {0, 7, 0}, {7, 7, 0}}, {{7, 7, 7}, {1, 0, 0}}},
      {R"({"shape": "box", "from": [0, 0, 0], "to": [1, 1, 1], "material": "m", "repeat": {"count": 3, "step": [3, 0, 0]}})", {{0, 0, 0}, {3, 0, 0}, {6, 0, 0}}, {{1, 0, 0}, {7, 0, 0}}},
      {R"({"shape": "torus", "axis": "z", "radius": 1, "from": [0, 0, 3], "to": [8, 8, 5], "material": "m"})", {{0, 4, 4}, {4, 7, 3}}, {{4, 4, 4}, {0, 0, 4}}},
      {R"({"shape": "box", "op": "paint", "from": [0, 0, 0], "to": [8, 8, 8], "material": "m"},
          {"shape": "box", "from": [0, 0, 0], "to": [1, 1, 1], "material": "m"})", {{0, 0, 0}}, {{1, 1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shapes);
    Model m = BuildModel(Describe(c.shapes), "t.json");
    for (auto [x, y, z] : c.filled) EXPECT_NE(0, m.At(x, y, z)) << x << "," << y << "," << z;
    for (auto [x, y, z] : c.empty) EXPECT_EQ(0, m.At(x, y, z)) << x << "," << y << "," << z;
  }
}

// A row fills its span along its axis with items separated by the gap, and every item stays
// inside the span.
TEST(ModelGen, RowCoversItsSpanWithGaps) {
  Model m = BuildModel(Describe(R"({"shape": "row", "axis": "x", "from": [0, 0, 0], "to": [32, 1, 8], "width": [2, 4], "gap": 1, "height": [0.5, 1], "colors": ["#ff0000", "#00ff00"], "material": "m"})",
                                "[32, 1, 8]"),
                       "t.json");
  int columns = 0, gaps = 0;
  for (int x = 0; x < 32; ++x) {
    bool bottom = m.At(x, 0, 0) != 0;
    (bottom ? columns : gaps)++;
    // Height of the unbroken run of filled cells from the floor. The bound of 8 is tested before
    // `At`, so the scan stays inside the grid.
    int h = 0;
    while (h < 8 && m.At(x, 0, h)) ++h;
    if (bottom) {
      // The minimum is the lower `height` fraction of the span: 0.5 * 8 = 4.
      EXPECT_GE(h, 4) << "item at x " << x << " below its minimum height";
    }
  }
  // Both bounds hold at either extreme of `width`. Items 4 wide repeat every 5 columns and leave 6
  // gaps in 32 columns; items 2 wide repeat every 3, leaving 10 gaps and 22 filled columns.
  EXPECT_GT(gaps, 4);
  EXPECT_GT(columns, 16);
  // The row opens with an item, not with a gap.
  EXPECT_NE(0, m.At(0, 0, 0));
}

// Far more distinct colours than fit: the palette is cut to 255 entries, glass keeps its alpha
// and opaque voxels stay opaque.
TEST(ModelGen, PaletteIsQuantisedAndKeepsGlassApart) {
  std::string text = R"({"name": "t", "size": [40, 40, 20], "materials": {
      "loud": {"color": "#808080", "noise": 0.5, "gradient": {"axis": "x", "from": 0.3, "to": 1.6}},
      "glass": {"color": "#b8cdd6", "alpha": 0.35, "noise": 0.2}},
    "shapes": [{"shape": "box", "from": [0, 0, 0], "to": [40, 40, 10], "material": "loud"},
               {"shape": "box", "from": [0, 0, 10], "to": [40, 40, 20], "material": "glass"}]})";
  Model m = BuildModel(text, "t.json");
  // Exactly 255, not merely at most: the cut must use the whole palette.
  EXPECT_EQ(255, m.colorCount);
  EXPECT_FLOAT_EQ(0.35f, m.glassAlpha);
  // One line of cells per height is sampled, every third x. Heights 0 to 9 are the opaque box and
  // 10 to 19 the glass.
  for (int z = 0; z < 20; ++z)
    for (int x = 0; x < 40; x += 3) {
      uint8_t c = m.At(x, 5, z);
      ASSERT_NE(0, c);
      if (z < 10) {
        EXPECT_EQ(255, m.palette[c - 1].a) << "opaque voxel at z " << z;
      } else {
        // 0.35 * 255 is 89.25; the tolerance of 2 leaves room for rounding and for merging of
        // colours.
        EXPECT_NEAR(89, m.palette[c - 1].a, 2) << "glass voxel at z " << z;
      }
    }
  // Noise must follow from the description alone. Any state carried from one build to the next
  // would show up as differing bytes.
  EXPECT_EQ(EncodeVox(m), EncodeVox(BuildModel(text, "t.json"))) << "same description, same bytes";
}

// A message has the form file, JSON pointer, reason, with array positions counted from 0. Some
// cases also fix behaviour: a box wholly outside the grid is reported as leaving no voxels, and a
// bad colour is reported ahead of the empty shape list in the same text.
TEST(ModelGen, BrokenDescriptionsNameTheFileAndPlace) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"{\"name\": \"t\", ", "bad.json: /: not valid JSON"},
      {Describe(R"({"shape": "box", "from": [0, 0, 0], "to": [1, 1, 1], "material": "m"}, {"shape": "box", "from": [0, 0], "to": [1, 1, 1], "material": "m"})"),
       "bad.json: /shapes/1/from: expected an array of 3 numbers"},
      {Describe(R"({"shape": "box", "from": [0, 0, 0], "to": [1, 1, 1], "material": "wood"})"),
       "bad.json: /shapes/0/material: unknown material \"wood\""},
      {Describe(R"({"shape": "box", "from": [0, 0, 0], "to": [1, 1, 1], "radus": 2, "material": "m"})"),
       "bad.json: /shapes/0/radus: unknown field"},
      {Describe(R"({"shape": "cone", "from": [0, 0, 0], "to": [1, 1, 1], "material": "m"})"),
       "bad.json: /shapes/0/shape: unknown shape \"cone\""},
      {Describe(R"({"shape": "box", "from": [0, 0, 0], "to": [0, 1, 1], "material": "m"})"),
       "bad.json: /shapes/0/to: every \"to\" must be greater"},
      {Describe(R"({"shape": "box", "from": [0, 0, 0], "to": [1, 1, 1], "material": "m"})", "[300, 8, 8]"),
       "bad.json: /size/0: must be in 1..256"},
      {Describe(R"({"shape": "box", "from": [20, 20, 20], "to": [30, 30, 30], "material": "m"})"),
       "bad.json: /shapes: the shapes leave no voxels"},
      {R"({"name": "t", "size": [8, 8, 8], "materials": {"m": {"color": "#80808"}}, "shapes": []})",
       "bad.json: /materials/m/color: expected a colour"},
      {Describe(R"({"shape": "box", "from": [0, 0, 0], "to": [1, 1, 1], "material": {"color": "#808080", "stripes": {"period": 0, "color": "#000000"}}})"),
       "bad.json: /shapes/0/material/stripes/period: must be positive"},
  };
  for (const auto& c : cases) {
    try {
      BuildModel(c.text, "bad.json");
      // Reached only when the build returned normally. An exception of another type is not caught
      // below and fails the whole test.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const ModelError& e) {
      // A substring match, so an expected text may stop short of the full message.
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what() << "\nwanted: " << c.expected;
    }
  }
}

TEST(ModelGen, FileErrorsNameTheFile) {
  std::string dir = rbtest::ScratchDir("modelgen-files");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the generator reads it.
  std::ofstream(dir + "/lib.json") << R"({"materials": {"oak": {"colour": "#808080"}}})";
  std::ofstream(dir + "/crate.json") << Describe(R"({"shape": "box", "from": [0, 0, 0], "to": [1, 1, 1], "material": "m"})");
  auto message = [](auto&& f) {
    try {
      f();
    } catch (const ModelError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(dir + "/missing.json: cannot open file", message([&] { BuildModelFile(dir + "/missing.json"); }));
  // The shape uses only its own material "m", so this shows that library entries are checked even
  // when unused. It also shows the library is reported before the model's wrong name, which the
  // next check finds once no library is given.
  EXPECT_NE(message([&] { BuildModelFile(dir + "/crate.json", dir + "/lib.json"); }).find(dir + "/lib.json: /materials/oak/colour: unknown field"),
            std::string::npos);
  EXPECT_EQ(dir + "/crate.json: /name: must equal the file name \"crate\"", message([&] { BuildModelFile(dir + "/crate.json"); }));
}

// A look keeps every cell of its base and changes only the colours of the materials it swaps.
TEST(ModelGen, LookSwapsTheMaterialsOfItsBaseAndKeepsItsShape) {
  std::string dir = rbtest::ScratchDir("modelgen-looks");
  // Cloth fills heights 0 to 2 and skin the two middle columns at height 3, so (0, 0, 0) samples
  // cloth and (1, 0, 3) skin further down.
  std::ofstream(dir + "/shirt.json") << R"({"name": "shirt", "size": [4, 2, 4], "category": "ragdoll",
      "materials": {"cloth": {"color": "#c00000"}, "skin": {"color": "#e0b080"}},
      "shapes": [{"shape": "box", "from": [0, 0, 0], "to": [4, 2, 3], "material": "cloth"},
                 {"shape": "box", "from": [1, 0, 3], "to": [3, 2, 4], "material": "skin"}]})";
  // `base` is a bare model name, looked up as a .json file in the look's own folder.
  std::ofstream(dir + "/shirt_blue.json") << R"({"name": "shirt_blue", "base": "shirt",
      "materials": {"cloth": {"color": "#0000c0"}}})";
  Model base = BuildModelFile(dir + "/shirt.json");
  Model look = BuildModelFile(dir + "/shirt_blue.json");
  EXPECT_EQ(look.name, "shirt_blue");
  EXPECT_EQ(look.category, "ragdoll");
  // ASSERT, because the loops below use the base's dimensions to index both models.
  ASSERT_EQ(std::tie(look.sx, look.sy, look.sz), std::tie(base.sx, base.sy, base.sz));
  // Only for filled cells: an empty one has index 0 and would look up entry -1.
  auto colour = [](const Model& m, int x, int y, int z) { return m.palette[m.At(x, y, z) - 1]; };
  // Compares filled against empty, not colour indices, since swapping a material may give the look
  // a differently ordered palette.
  for (int z = 0; z < base.sz; ++z)
    for (int y = 0; y < base.sy; ++y)
      for (int x = 0; x < base.sx; ++x) ASSERT_EQ(base.At(x, y, z) != 0, look.At(x, y, z) != 0) << x << y << z;
  EXPECT_EQ(colour(look, 0, 0, 0), (Rgba{0, 0, 0xc0, 255}));
  EXPECT_EQ(colour(base, 0, 0, 0), (Rgba{0xc0, 0, 0, 255}));
  EXPECT_EQ(colour(look, 1, 0, 3), colour(base, 1, 0, 3));  // skin left as it was

  // Writes the case to a file of the same name, because a model's name must equal its file name
  // and a mismatch would be an error of its own.
  auto message = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name + ".json") << text;
    try {
      BuildModelFile(dir + "/" + name + ".json");
    } catch (const ModelError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // The cases rely on the two files written above: "chain" needs `shirt_blue` to exist and be a
  // look already.
  struct Case {
    std::string name, text, expected;
  } cases[] = {
      {"typo", R"({"name": "typo", "base": "shirt", "materials": {"clth": {"color": "#0000c0"}}})",
       "/materials/clth: \"shirt\" has no material of this name to swap"},
      {"reshaped", R"({"name": "reshaped", "base": "shirt", "size": [8, 8, 8]})", "/size: unknown field"},
      {"orphan", R"({"name": "orphan", "base": "nobody"})", dir + "/nobody.json: cannot open file"},
      {"chain", R"({"name": "chain", "base": "shirt_blue"})", "\"shirt_blue\" is itself a look of another model"},
  };
  for (const auto& c : cases)
    EXPECT_NE(message(c.name, c.text).find(c.expected), std::string::npos) << message(c.name, c.text);
}

// The preview of a cube shows three faces in three different shades, and nothing outside them.
TEST(ModelGen, PreviewShadesVisibleFaces) {
  Model m = BuildModel(Describe(R"({"shape": "box", "from": [0, 0, 0], "to": [8, 8, 8], "material": "m"})"), "t.json");
  Picture p = RenderPreview(m, 4);
  ASSERT_GT(p.w, 32);
  std::set<uint32_t> shades;
  // Packs red, green and blue into one number per 4-byte pixel and leaves alpha out. The material
  // is a flat grey without noise, so different values can come only from the shading of the faces
  // and the background.
  for (size_t i = 0; i < p.rgba.size(); i += 4) shades.insert(uint32_t(p.rgba[i]) << 16 | uint32_t(p.rgba[i + 1]) << 8 | p.rgba[i + 2]);
  EXPECT_EQ(4u, shades.size()) << "background plus top, front and side";
  EXPECT_EQ(p.rgba[0], 210) << "corner pixel is background";
}
