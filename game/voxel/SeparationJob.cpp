/*
 * Finds face-connected groups of active cells in a voxel grid and lists the cells of those to cut
 * off. The caller sets blocks and the dimensions, then runs Execute or ExecutePlain, which clear
 * result before filling it. Execute turns rows along x into runs, joins overlapping runs of
 * neighbouring rows through a parent array, sums up the groups and picks among them by size and
 * first cell. Run indices tie these stages together, so runs must stay in row order.
 */
#include "game/voxel/SeparationJob.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>
#include <deque>

namespace rb {

std::vector<std::uint8_t> RemoveSeparatedVoxelsJob::ActiveFlags(const OptimizedVoxelData& grid) {
  std::vector<std::uint8_t> flags(grid.Blocks.size());
  for (std::size_t i = 0; i < flags.size(); ++i) flags[i] = grid.Blocks[i].color.a != 0;
  return flags;
}

namespace {

struct Run {
  int x0, x1;  // half-open
  int row;     // y + height * z
};

// One bit per non-zero byte of eight.
inline std::uint64_t NonZeroBytes8(std::uint64_t v) {
  // Adding 0x7f to the low seven bits of a byte sets its high bit unless they are zero, and the
  // sum stays below 0x100, so no carry reaches the next byte. OR-ing v in catches 0x80, whose low
  // bits are zero.
  const std::uint64_t lo7 = 0x7f7f7f7f7f7f7f7full;
  std::uint64_t t = (((v & lo7) + lo7) | v) & ~lo7;  // high bit of each non-zero byte
  // The multiplier moves the mark of byte i from bit 8i to bit 56 + i: byte 1 sits at bit 8 after
  // the shift, is multiplied by 2^49, lands on bit 57 and becomes bit 1 of the result.
  return ((t >> 7) * 0x0102040810204080ull) >> 56;
}

// Appends the runs of one row of `n` flags.
void RowRuns(const std::uint8_t* p, int n, int row, std::vector<Run>& runs) {
  int x = 0;
  int open = -1;  // start of a run still going at the end of the previous word
  while (x < n) {
    int len = std::min(64, n - x);
    std::uint64_t bits = 0;
    int i = 0;
    for (; i + 8 <= len; i += 8) {
      std::uint64_t v;
      std::memcpy(&v, p + x + i, 8);
      bits |= NonZeroBytes8(v) << i;
    }
    // The last few flags go one by one, since an eight-byte load would read past the row.
    for (; i < len; ++i) bits |= std::uint64_t(p[x + i] != 0) << i;
    std::uint64_t full = len == 64 ? ~0ull : ((1ull << len) - 1);
    int pos = 0;
    while (pos < len) {
      std::uint64_t rest = bits >> pos;
      if (open < 0) {
        if (!rest) break;
        int s = std::countr_zero(rest);
        pos += s;
        open = x + pos;
        rest = bits >> pos;
      }
      // ones from pos on
      std::uint64_t zeros = ~rest & (full >> pos);
      // The mask on zeros matters: without it, zeros shifted into the top of rest would cut a run
      // at the word edge. With flags 60 to 69 set, open stays 60 here and the next word closes the
      // run as {60, 70}.
      if (!zeros) {  // the run reaches the end of this word
        pos = len;
        break;
      }
      int l = std::countr_zero(zeros);
      pos += l;
      runs.push_back({open, x + pos, row});
      open = -1;
    }
    x += len;
  }
  if (open >= 0) runs.push_back({open, n, row});
}

inline int Find(std::vector<int>& parent, int a) {
  int r = a;
  while (parent[r] != r) r = parent[r];
  while (parent[a] != r) {
    int next = parent[a];
    parent[a] = r;
    a = next;
  }
  return r;
}
inline void Union(std::vector<int>& parent, int a, int b) {
  a = Find(parent, a);
  b = Find(parent, b);
  if (a == b) return;
  // The lower index becomes the root, so parent[i] <= i holds throughout and no cycle can form.
  if (a < b) parent[b] = a;
  else parent[a] = b;
}

// Unions the overlapping runs of two rows, both sorted by x.
void LinkRows(const std::vector<Run>& runs, int a0, int a1, int b0, int b1, std::vector<int>& parent) {
  int i = a0, j = b0;
  while (i < a1 && j < b1) {
    const Run& a = runs[i];
    const Run& b = runs[j];
    // Half-open ranges overlap when each starts before the other ends: {0, 3} and {2, 5} share x =
    // 2, while {0, 3} and {3, 5} meet only diagonally and stay apart.
    if (a.x0 < b.x1 && b.x0 < a.x1) Union(parent, i, j);
    // Runs of one row are at least one cell apart, so on equal ends both sides move on.
    const int ai = a.x1 <= b.x1, bj = b.x1 <= a.x1;
    i += ai;
    j += bj;
  }
}

}  // namespace

void RemoveSeparatedVoxelsJob::Execute() {
  result.clear();
  const int sx = width, sy = height, sz = depth;
  if (sx <= 0 || sy <= 0 || sz <= 0) return;
  const int rows = sy * sz;

  std::vector<Run> runs;
  runs.reserve(static_cast<std::size_t>(rows) * 2);
  // The extra entry ends the last row, so row r spans rowStart[r] to rowStart[r + 1] even when it
  // has no runs.
  std::vector<int> rowStart(static_cast<std::size_t>(rows) + 1);
  for (int r = 0; r < rows; ++r) {
    rowStart[r] = static_cast<int>(runs.size());
    RowRuns(blocks.data() + static_cast<std::size_t>(r) * sx, sx, r, runs);
  }
  rowStart[rows] = static_cast<int>(runs.size());
  const int n = static_cast<int>(runs.size());
  if (n == 0) return;

  std::vector<int> parent(n);
  for (int i = 0; i < n; ++i) parent[i] = i;
  for (int z = 0; z < sz; ++z)
    for (int y = 0; y < sy; ++y) {
      int r = y + sy * z;
      if (y > 0) LinkRows(runs, rowStart[r], rowStart[r + 1], rowStart[r - 1], rowStart[r], parent);
      if (z > 0) LinkRows(runs, rowStart[r], rowStart[r + 1], rowStart[r - sy], rowStart[r - sy + 1], parent);
    }

  // Per component: size and the scan-order key of its first cell (x, then y, then z).
  struct Comp {
    std::int64_t key;
    std::int64_t size;
    int root;
  };
  std::vector<int> compOf(n, -1);
  std::vector<Comp> comps;
  std::vector<int> compOfRun(n);
  for (int z = 0; z < sz; ++z)
    for (int y = 0; y < sy; ++y) {
      const int r = y + sy * z;
      for (int i = rowStart[r]; i < rowStart[r + 1]; ++i) {
        int root = Find(parent, i);
        const Run& run = runs[i];
        // Sorts by x, then y, then z: with sy 4 and sz 5, cell (2, 1, 3) gives (2 * 4 + 1) * 5 + 3
        // = 48.
        std::int64_t key = (std::int64_t(run.x0) * sy + y) * sz + z;
        int& c = compOf[root];
        if (c < 0) {
          c = static_cast<int>(comps.size());
          comps.push_back({key, 0, root});
        }
        Comp& comp = comps[c];
        comp.size += run.x1 - run.x0;
        comp.key = std::min(comp.key, key);
        compOfRun[i] = c;
      }
    }

  // The first two big components in scan order; smaller ones found before the second go too.
  int big0 = -1, big1 = -1;
  // Components were numbered with z outermost, not in key order, so the two lowest keys of big
  // ones have to be searched for.
  for (int c = 0; c < static_cast<int>(comps.size()); ++c) {
    if (comps[c].size < kBigComponent) continue;
    if (big0 < 0 || comps[c].key < comps[big0].key) {
      big1 = big0;
      big0 = c;
    } else if (big1 < 0 || comps[c].key < comps[big1].key) {
      big1 = c;
    }
  }
  // With big components at keys 10 and 50, a small one at 30 goes and one at 70 stays; without a
  // second big one there is no cut-off.
  const std::int64_t end = big1 < 0 ? INT64_MAX : comps[big1].key;
  std::vector<char> take(comps.size(), 0);
  for (std::size_t c = 0; c < comps.size(); ++c) take[c] = comps[c].size < kBigComponent && comps[c].key < end;
  if (big1 >= 0) take[comps[big1].size <= comps[big0].size ? big1 : big0] = 1;

  for (int z = 0; z < sz; ++z)
    for (int y = 0; y < sy; ++y) {
      const int r = y + sy * z;
      for (int i = rowStart[r]; i < rowStart[r + 1]; ++i) {
        if (!take[compOfRun[i]]) continue;
        for (int x = runs[i].x0; x < runs[i].x1; ++x) result.emplace_back(x, y, z);
      }
    }
}

void RemoveSeparatedVoxelsJob::ExecutePlain() {
  result.clear();
  const int sx = width, sy = height, sz = depth;
  if (sx <= 0 || sy <= 0 || sz <= 0) return;
  auto index = [&](int x, int y, int z) { return static_cast<std::size_t>(x + sx * (y + sy * z)); };
  std::vector<std::uint8_t> visited(blocks.size(), 0);
  std::deque<glm::ivec3> queue;
  std::vector<glm::ivec3> bigs[2];
  int k = 0;
  for (int x = 0; x < sx; ++x)
    for (int y = 0; y < sy; ++y)
      for (int z = 0; z < sz; ++z) {
        std::size_t start = index(x, y, z);
        if (visited[start] || !blocks[start]) continue;
        std::vector<glm::ivec3> comp;
        queue.clear();
        queue.emplace_back(x, y, z);
        while (!queue.empty()) {
          glm::ivec3 c = queue.front();
          queue.pop_front();
          if (c.x < 0 || c.y < 0 || c.z < 0 || c.x >= sx || c.y >= sy || c.z >= sz) continue;
          std::size_t i = index(c.x, c.y, c.z);
          // Neighbours are queued unchecked and tested here, so a cell queued from several sides
          // is still counted once.
          if (visited[i] || !blocks[i]) continue;
          visited[i] = 1;
          comp.push_back(c);
          queue.emplace_back(c.x + 1, c.y, c.z);
          queue.emplace_back(c.x - 1, c.y, c.z);
          queue.emplace_back(c.x, c.y + 1, c.z);
          queue.emplace_back(c.x, c.y - 1, c.z);
          queue.emplace_back(c.x, c.y, c.z + 1);
          queue.emplace_back(c.x, c.y, c.z - 1);
        }
        if (static_cast<int>(comp.size()) < kBigComponent) {
          result.insert(result.end(), comp.begin(), comp.end());
          continue;
        }
        bigs[k++] = std::move(comp);
        if (k == 2) {
          auto& smaller = bigs[1].size() <= bigs[0].size() ? bigs[1] : bigs[0];
          result.insert(result.end(), smaller.begin(), smaller.end());
          return;
        }
      }
}

}  // namespace rb
