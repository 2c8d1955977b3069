// rubble-vox: inspects VOX files, meshes and bakes their models, validates baked models.
//   rubble-vox info FILE.vox
//   rubble-vox mesh FILE.vox [--model I]
//   rubble-vox bake FILE.vox OUT.rbm [--model I]
//   rubble-vox check FILE.rbm
//   rubble-vox query FILE.vox --at X Y Z --radius R [--destruct-scale S] [--model I]
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "game/voxel/VoxReader.h"
#include "game/voxel/VoxelBakedData.h"
#include "game/voxel/VoxelMesher.h"
#include "game/voxel/VoxelObject.h"
#include "engine/core/Math.h"

using namespace rb;

namespace {

// Returns 2 so that main can hand it straight back as the exit status; 1 is kept for errors thrown
// while a command runs, and 0 for success.
int Usage() {
  std::fprintf(stderr,
               "usage: rubble-vox info FILE.vox\n"
               "       rubble-vox mesh FILE.vox [--model I]\n"
               "       rubble-vox bake FILE.vox OUT [--model I]\n"
               "       rubble-vox check FILE\n"
               "       rubble-vox query FILE.vox --at X Y Z --radius R [--destruct-scale S] [--model I]\n");
  return 2;
}

// hasAt and hasRadius tell an option that was left out from one given as 0. The destruct scale
// needs no such flag because it falls back to 1.
struct QueryArgs {
  bool hasAt = false, hasRadius = false;
  double at[3] = {0, 0, 0};
  long radius = 0;
  long destructScale = 1;
};

// Accepts a whole decimal number within lo..hi and leaves out untouched otherwise. An empty string
// fails on end == s, and "12x" fails because *end is 'x'. On overflow strtol returns the limit of
// long, which the range test rejects for the bounds used here.
bool ParseLong(const char* s, long lo, long hi, long& out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!end || end == s || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ParseCoord(const char* s, double& out) {
  char* end = nullptr;
  double v = std::strtod(s, &end);
  // strtod also parses "nan" and "inf", and turns "1e999" into infinity, so the finite test is
  // needed. The 1e6 limit keeps coordinates well inside int range for the later rounding.
  if (!end || end == s || *end || !std::isfinite(v) || std::fabs(v) > 1e6) return false;
  out = v;
  return true;
}

// Positional arguments plus options anywhere after the command.
bool SplitArgs(int argc, char** argv, std::vector<std::string>& pos, int& model, QueryArgs& q) {
  // Scanning starts at 2, after the program name and the command. Each option consumes its values
  // through ++i, so a negative coordinate such as -4 is never taken for a positional. A repeated
  // option overwrites the earlier value.
  model = 0;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--model") {
      long v = 0;
      if (i + 1 >= argc || !ParseLong(argv[++i], 0, 1'000'000, v)) return false;
      model = int(v);
    } else if (a == "--at") {
      // All three values must exist before any is read: in "query f.vox --at 1 2", argc is 6 and i
      // is 3, so 3 + 3 >= 6 fails.
      if (i + 3 >= argc) return false;
      for (int k = 0; k < 3; ++k)
        if (!ParseCoord(argv[++i], q.at[k])) return false;
      q.hasAt = true;
    } else if (a == "--radius") {
      if (i + 1 >= argc || !ParseLong(argv[++i], -1'000'000, 100'000, q.radius)) return false;
      q.hasRadius = true;
    } else if (a == "--destruct-scale") {
      if (i + 1 >= argc || !ParseLong(argv[++i], 1, 1'000, q.destructScale)) return false;
    } else {
      // Unknown options land here too, so "info f.vox --foo" has two positionals and ends in the
      // usage text.
      pos.push_back(a);
    }
  }
  return true;
}

VoxelData Convert(const std::string& file, int model) {
  VoxFile f = ReadVoxFile(file);
  // The cast is fine for model because SplitArgs only lets through 0 or more. A file with no
  // models fails here even for the default model 0.
  if (std::size_t(model) >= f.models.size())
    throw std::runtime_error(file + ": model " + std::to_string(model) + " does not exist (the file has " +
                             std::to_string(f.models.size()) + " models)");
  try {
    return VoxToVoxelData::GenerateVoxelData(ToModelInput(f, model));
  } catch (const std::invalid_argument& e) {
    // Rethrown with the file and model index, which main's handler then prints.
    throw std::runtime_error(file + ": model " + std::to_string(model) + ": " + e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  std::vector<std::string> pos;
  int model = 0;
  QueryArgs q;
  if (!SplitArgs(argc, argv, pos, model, q)) return Usage();
  try {
    if (cmd == "info" && pos.size() == 1) {
      VoxFile f = ReadVoxFile(pos[0]);
      std::printf("version %d models %zu\n", f.version, f.models.size());
      for (std::size_t i = 0; i < f.models.size(); ++i) {
        const auto& m = f.models[i];
        std::printf("model %zu size %d %d %d voxels %zu\n", i, m.size.x, m.size.y, m.size.z, m.voxels.size());
      }
      return 0;
    }
    if (cmd == "mesh" && pos.size() == 1) {
      VoxelData d = Convert(pos[0], model);
      auto quads = GreedyMesh(OptimizedVoxelData(d.Size, d.Blocks), true);
      // Each quad counts as four vertices of its own and two triangles: 10 quads print as 40 and
      // 20.
      std::printf("quads %zu vertices %zu triangles %zu\n", quads.size(), quads.size() * 4, quads.size() * 2);
      return 0;
    }
    if (cmd == "bake" && pos.size() == 2) {
      VoxelBakedData b = BakeVoxelData(Convert(pos[0], model));
      // Only a note on stderr; the bake still goes ahead and returns 0.
      if (b.safeMesh.vertices.size() > kMax16BitVertices)
        std::fprintf(stderr, "note: %s model %d needs %zu vertices; its baked mesh loads with 32-bit indices\n",
                     pos[0].c_str(), model, b.safeMesh.vertices.size());
      WriteBakedModel(pos[1], b);
      return 0;
    }
    if (cmd == "query" && pos.size() == 1 && q.hasAt && q.hasRadius) {
      VoxelData d = Convert(pos[0], model);
      OptimizedVoxelData grid(d.Size, d.Blocks);
      glm::ivec3 centre(RoundHalfEven(q.at[0]), RoundHalfEven(q.at[1]), RoundHalfEven(q.at[2]));
      std::vector<int> cells;
      CalculateVoxelsJob(grid, centre, int(q.radius), int(q.destructScale), cells);
      std::printf("cells %zu cubes %d\n", cells.size(), CubesForList(int(cells.size()), int(q.destructScale)));
      return 0;
    }
    if (cmd == "check" && pos.size() == 1) {
      auto b = ReadBakedModel(pos[0]);
      b->safeMesh.GetMesh();  // the arrays must also make a mesh
      std::size_t active = 0;
      for (const auto& v : b->blocks) active += v.active;
      // Reached only if neither the read nor GetMesh threw. The triangles array holds three
      // indices per triangle, so 36 entries print as 12.
      std::printf("ok size %d %d %d voxels %zu vertices %zu triangles %zu\n", b->modelSize.x, b->modelSize.y,
                  b->modelSize.z, active, b->safeMesh.vertices.size(), b->safeMesh.triangles.size() / 3);
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rubble-vox: %s\n", e.what());
    return 1;
  }
  // Reached by an unknown command, a wrong number of positionals, or a query without --at or
  // --radius.
  return Usage();
}
