/*
 * Turns a voxel grid into a mesh of merged rectangles, one slice between neighbouring cell layers
 * at a time. Setup copies the cells, Prepare packs solidity into bit rows for the three axes and
 * sizes the quad buffer, and Execute then merges the faces of one slice and appends them through
 * an atomic index. That order is required, since Execute reads only what the first two left
 * behind. MeshBuilderParallel runs this in the background and turns the quads into a VoxelMesh,
 * while BuildCollisionSurface keeps positions and indices only. The Reference functions do the
 * same merge cell by cell, without bit rows.
 */
#include "game/voxel/VoxelMesher.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/Log.h"

namespace rb {

namespace {

// In-place transpose of a 64x64 bit matrix: bit c of word r <-> bit r of word c.
void Transpose64(std::uint64_t a[64]) {
  // Swaps ever smaller off-diagonal blocks, 32x32 first and single bits last. The mask picks the
  // low half of each 2j-bit group, and k steps only through rows whose bit j is clear, so each
  // pair of rows k and k+j is handled once per pass.
  std::uint64_t m = 0x00000000FFFFFFFFull;
  for (int j = 32; j != 0; j >>= 1, m ^= (m << j)) {
    for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
      std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
      a[k] ^= t << j;
      a[k | j] ^= t;
    }
  }
}

// Transposes an R x C bit matrix given as rows of words: in(r, w) reads, out(c, w) writes.
template <class In, class Out>
void TransposeBits(int R, int C, In in, Out out) {
  std::uint64_t blk[64];
  for (int rb = 0; rb * 64 < R; ++rb) {
    int rn = std::min(64, R - rb * 64);
    for (int cb = 0; cb * 64 < C; ++cb) {
      // Rows past R are filled with zeros, which keeps the bits past the end of the output rows
      // clear.
      for (int k = 0; k < 64; ++k) blk[k] = k < rn ? in(rb * 64 + k, cb) : 0;
      Transpose64(blk);
      int cn = std::min(64, C - cb * 64);
      for (int k = 0; k < cn; ++k) out(cb * 64 + k, rb) = blk[k];
    }
  }
}

// Inline bit count: without a target flag the library call is several times slower.
inline int PopCount(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
  return int((x * 0x0101010101010101ull) >> 56);
}

inline bool TestBit(const std::uint64_t* row, int i) { return (row[i >> 6] >> (i & 63)) & 1u; }

// Shifting a 64-bit value by 64 is undefined, hence the separate case for a full word, where b has
// to be 0.
inline std::uint64_t SpanMask(int b, int take) { return (take >= 64 ? ~0ull : ((1ull << take) - 1)) << b; }

// Consecutive set bits starting at i (bits past the row's end are always clear).
inline int RunLength(const std::uint64_t* row, int i, int limit) {
  // Works a word at a time. With bits 62 to 69 set and i = 62, the first word yields 2, which is
  // all it has left, so the scan goes on and finds 6 more in the next: 8.
  int n = 0, pos = i;
  while (pos < limit) {
    int b = pos & 63;
    std::uint64_t x = ~(row[pos >> 6] >> b);
    int avail = 64 - b;
    int run = x == 0 ? avail : std::min(std::countr_zero(x), avail);
    n += run;
    pos += run;
    if (run < avail) break;
  }
  return std::min(n, limit - i);
}

inline bool RangeAllSet(const std::uint64_t* row, int i, int n) {
  for (int pos = i, end = i + n; pos < end;) {
    int b = pos & 63, take = std::min(64 - b, end - pos);
    std::uint64_t m = SpanMask(b, take);
    if ((row[pos >> 6] & m) != m) return false;
    pos += take;
  }
  return true;
}

inline void ClearRange(std::uint64_t* row, int i, int n) {
  for (int pos = i, end = i + n; pos < end;) {
    int b = pos & 63, take = std::min(64 - b, end - pos);
    row[pos >> 6] &= ~SpanMask(b, take);
    pos += take;
  }
}

inline std::uint32_t Rgb(Color32 c) { return std::uint32_t(c.r) | (std::uint32_t(c.g) << 8) | (std::uint32_t(c.b) << 16); }

// Bit k set where cell k (of n <= 64) is solid; ORs into `diff` the r, g, b differences of the
// solid cells from `rgb`.
inline std::uint64_t SolidBits(const Color32* c, int n, std::uint32_t rgb, std::uint32_t& diff) {
  std::uint64_t bits = 0;
  int k = 0;
#if defined(__SSE2__)
  const __m128i alphaMask = _mm_set1_epi32(int(0xff000000u));
  const __m128i rgbMask = _mm_set1_epi32(0x00ffffff);
  const __m128i ref = _mm_set1_epi32(int(rgb));
  __m128i acc = _mm_setzero_si128();
  for (; k + 4 <= n; k += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k));
    __m128i empty = _mm_cmpeq_epi32(_mm_and_si128(v, alphaMask), _mm_setzero_si128());
    int m = _mm_movemask_ps(_mm_castsi128_ps(empty));
    bits |= std::uint64_t(~m & 0xf) << k;
    // Empty cells are masked out before the OR, so whatever colour they hold cannot make a grid
    // look mixed.
    acc = _mm_or_si128(acc, _mm_andnot_si128(empty, _mm_and_si128(_mm_xor_si128(v, ref), rgbMask)));
  }
  alignas(16) std::uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
  diff |= lanes[0] | lanes[1] | lanes[2] | lanes[3];
#endif
  // Handles the up to three cells left over by the four-wide loop, or all of them without SSE2.
  for (; k < n; ++k) {
    std::uint32_t on = c[k].a != 0;
    bits |= std::uint64_t(on) << k;
    diff |= (Rgb(c[k]) ^ rgb) & (0u - on);
  }
  return bits;
}

// Maps a flat work index to an axis and a slice. Each axis has one slice more than it has layers,
// starting at -1 for the face plane before the first layer. With size (4, 5, 6), indexes 0 to 4
// are x slices -1 to 3, index 5 is y slice -1 and index 11 is z slice -1.
void SliceOf(glm::ivec3 s, int index, int& d, int& slice) {
  if (index < s.x + 1) {
    d = 0;
    slice = index - 1;
  } else if (index < s.x + s.y + 2) {
    d = 1;
    slice = index - (s.x + 2);
  } else {
    d = 2;
    slice = index - (s.x + s.y + 3);
  }
}

// Cell centres lie on whole coordinates, so the corners move back by half a cell: slice 3 gives
// plane 4 and a face at 3.5, midway between layers 3 and 4. Here "top" means further along u and
// "right" further along v.
MeshQuad MakeQuad(int d, int u, int v, int plane, int i, int j, int w, int h, const TempBlock& mask) {
  glm::vec3 x(0);
  x[d] = float(plane);
  x[u] = float(i);
  x[v] = float(j);
  glm::vec3 du(0), dv(0);
  du[u] = float(w);
  dv[v] = float(h);
  MeshQuad q;
  q.bottomLeft = x - glm::vec3(0.5f);
  q.topLeft = q.bottomLeft + du;
  q.topRight = q.bottomLeft + du + dv;
  q.bottomRight = q.bottomLeft + dv;
  q.mask = mask;
  return q;
}

}  // namespace

std::vector<TempBlock> CullVoxels(const OptimizedVoxelData& chunk) {
  std::vector<TempBlock> out(chunk.Blocks.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (chunk.Blocks[i].Active()) {
      out[i].active = 1;
      out[i].color = chunk.Blocks[i].color;
    }
  }
  return out;
}

// Builds a mask with one entry per cell pair across the slice, then merges equal entries greedily,
// first along u and then along v. Results are appended to `out`, which is not cleared.
void ReferenceMeshItem(const std::vector<TempBlock>& blocks, glm::ivec3 size, int index, std::vector<MeshQuad>& out) {
  int d, slice;
  SliceOf(size, index, d, slice);
  int u = (d + 1) % 3, v = (d + 2) % 3;
  int su = size[u], sv = size[v];
  std::vector<TempBlock> mask(std::size_t(su) * sv);
  auto cell = [&](const glm::ivec3& p) -> const TempBlock& {
    return blocks[std::size_t(p.x + size.x * (p.y + size.y * p.z))];
  };
  glm::ivec3 x(0);
  x[d] = slice;
  int n = 0;
  for (x[v] = 0; x[v] < sv; ++x[v]) {
    for (x[u] = 0; x[u] < su; ++x[u], ++n) {
      // The slice test has to come first: at slice -1 the coordinate is outside the grid, and the
      // short circuit keeps cell() from reading it. The test on nextSolid does the same for the
      // far side.
      bool curSolid = slice >= 0 && cell(x).active == 1;
      glm::ivec3 nx = x;
      nx[d] += 1;
      bool nextSolid = slice < size[d] - 1 && cell(nx).active == 1;
      if (curSolid == nextSolid) {
        mask[n] = TempBlock{};
      } else if (curSolid) {
        mask[n] = cell(x);
        mask[n].normal = -1;
      } else {
        mask[n] = cell(nx);
        mask[n].normal = 1;
      }
    }
  }
  int plane = slice + 1;
  n = 0;
  for (int j = 0; j < sv; ++j) {
    for (int i = 0; i < su;) {
      if (mask[n].normal == 0) {
        ++i;
        ++n;
        continue;
      }
      int w = 1;
      while (i + w < su && mask[n + w].Equals(mask[n])) ++w;
      int h = 1;
      // A further row joins only if its whole width matches, so the result stays a rectangle.
      for (; j + h < sv; ++h) {
        bool ok = true;
        for (int k = 0; k < w && ok; ++k) ok = mask[n + k + h * su].Equals(mask[n]);
        if (!ok) break;
      }
      out.push_back(MakeQuad(d, u, v, plane, i, j, w, h, mask[n]));
      // Used entries are reset so that later rows of the scan do not emit them again.
      for (int l = 0; l < h; ++l)
        for (int k = 0; k < w; ++k) mask[n + k + l * su] = TempBlock{};
      i += w;
      n += w;
    }
  }
}

std::vector<MeshQuad> ReferenceGreedyMesh(const OptimizedVoxelData& chunk) {
  std::vector<TempBlock> blocks = CullVoxels(chunk);
  std::vector<MeshQuad> out;
  int items = MeshItemCount(chunk.Size);
  for (int i = 0; i < items; ++i) ReferenceMeshItem(blocks, chunk.Size, i, out);
  return out;
}

// Takes a private copy of the cells, so the grid may change while the job runs. Throws
// std::invalid_argument if a dimension is below 1 or the product differs from the cell count.
void VoxelRenderJobParallel::Setup(const OptimizedVoxelData& chunk) {
  if (chunk.Size.x < 1 || chunk.Size.y < 1 || chunk.Size.z < 1 ||
      std::size_t(chunk.Size.x) * chunk.Size.y * chunk.Size.z != chunk.Blocks.size())
    throw std::invalid_argument("voxel grid size does not match its cells");
  chunkSize = chunk.Size;
  cells_.resize(chunk.Blocks.size());
  // Copies the grid's cells as bare Color32 values, so their type must keep exactly that size and
  // layout. Solidity is read from alpha from here on.
  std::memcpy(static_cast<void*>(cells_.data()), chunk.Blocks.data(), cells_.size() * sizeof(Color32));
  quadIndex = 0;
  overflow_ = false;
}

void VoxelRenderJobParallel::Prepare(bool parallel) {
  const glm::ivec3 s = chunkSize;
  for (int d = 0; d < 3; ++d) {
    int u = (d + 1) % 3, v = (d + 2) % 3;
    words_[d] = (s[u] + 63) / 64;
    // Each row runs along u and is padded to whole words: 65 cells take 2 words.
    rows_[d].assign(std::size_t(s[d]) * s[v] * words_[d], 0);
  }
  // Rows along x (for slices along z) straight from the cells, then the other two by transposing.
  // Colour uniformity (every solid cell the same r, g, b) lets the merge skip colour compares.
  std::uint32_t firstRgb = 0;
  for (const Color32& c : cells_)
    if (c.a != 0) {
      firstRgb = Rgb(c);
      break;
    }
  // One byte per layer lets parallel bodies write their flags without sharing an element, as a
  // packed vector<bool> would.
  std::vector<std::uint8_t> layerMixed(std::size_t(s.z), 0);
  const int w2 = words_[2];
  voxeljobs::For(s.z, 4, parallel, [&](int z) {
    std::uint32_t diff = 0;
    for (int y = 0; y < s.y; ++y) {
      std::uint64_t* row = rows_[2].data() + (std::size_t(z) * s.y + y) * w2;
      const Color32* c = cells_.data() + std::size_t(s.x) * (y + std::size_t(s.y) * z);
      for (int x0 = 0; x0 < s.x; x0 += 64) {
        int xn = std::min(64, s.x - x0);
        row[x0 >> 6] = SolidBits(c + x0, xn, firstRgb, diff);
      }
    }
    layerMixed[std::size_t(z)] = diff != 0;
  });
  uniformColor_ = std::none_of(layerMixed.begin(), layerMixed.end(), [](std::uint8_t m) { return m != 0; });
  // Slices along x: rows along y, indexed [x][z]. Slices along y: rows along z, indexed [y][x].
  const int w0 = words_[0], w1 = words_[1];
  // Needs the finished x rows from the loop above. Items 0 to s.z-1 fill the rows for x slices and
  // the rest those for y slices. No two items write the same word, so no locking is needed.
  voxeljobs::For(s.z + s.y, 8, parallel, [&](int item) {
    if (item < s.z) {
      const int z = item;
      TransposeBits(
          s.y, s.x, [&](int y, int w) { return rows_[2][(std::size_t(z) * s.y + y) * w2 + w]; },
          [&](int x, int w) -> std::uint64_t& { return rows_[0][(std::size_t(x) * s.z + z) * w0 + w]; });
    } else {
      const int y = item - s.z;
      TransposeBits(
          s.z, s.x, [&](int z, int w) { return rows_[2][(std::size_t(z) * s.y + y) * w2 + w]; },
          [&](int x, int w) -> std::uint64_t& { return rows_[1][(std::size_t(y) * s.x + x) * w1 + w]; });
    }
  });
  // Every face is one bit of (layer xor next layer); no slice can emit more quads than faces.
  std::size_t faces = 0;
  // Visits the same slices as Execute, from -1 to the last layer, with a missing neighbour counted
  // as empty. A lone voxel gives two faces per axis, 6 in all.
  for (int d = 0; d < 3; ++d) {
    int v = (d + 2) % 3;
    for (int layer = -1; layer < s[d]; ++layer) {
      for (int j = 0; j < s[v]; ++j) {
        const std::uint64_t* cur = layer >= 0 ? Row(d, layer, j) : nullptr;
        const std::uint64_t* nxt = layer + 1 < s[d] ? Row(d, layer + 1, j) : nullptr;
        for (int w = 0; w < words_[d]; ++w)
          faces += std::size_t(PopCount((cur ? cur[w] : 0) ^ (nxt ? nxt[w] : 0)));
      }
    }
  }
  // Kept apart from quads.size(), which may be larger when a job is reused; slots past capacity_
  // do not belong to this run.
  capacity_ = faces;
  if (quads.size() < faces) quads.resize(faces);  // a reused job keeps its buffer
  quadIndex = 0;
}

void VoxelRenderJobParallel::Flush(std::vector<MeshQuad>& local) {
  if (local.empty()) return;
  // One atomic reservation per slice: a contiguous run of slots for all of its quads.
  const int n = int(local.size());
  // Relaxed order is enough because the counter only has to give out distinct slots; joining the
  // threads in For makes the quads visible to the reader. In a parallel run the order of slices in
  // the buffer depends on timing.
  const int slot = quadIndex.fetch_add(n, std::memory_order_relaxed);
  // With a capacity of 10, slot 8 and 5 quads, only 2 are copied and the overflow is flagged.
  std::size_t fit = slot < 0 ? 0 : std::min<std::size_t>(local.size(), capacity_ > std::size_t(slot) ? capacity_ - std::size_t(slot) : 0);
  if (fit < local.size()) overflow_ = true;  // cannot happen with a face-sized buffer; never write past it
  std::copy(local.begin(), local.begin() + std::ptrdiff_t(fit), quads.begin() + slot);
  local.clear();
}

int VoxelRenderJobParallel::QuadCount() const {
  // The counter advances even when quads were dropped, so it is clamped to the slots that were
  // really available.
  return int(std::min<std::size_t>(std::size_t(std::max(0, quadIndex.load())), capacity_));
}

// Swapping with an empty vector gives the memory back, which clear() would not. Only call this
// after the job has finished, as Execute reads both the cells and the rows.
void VoxelRenderJobParallel::ReleaseBlocks() {
  std::vector<Color32>().swap(cells_);
  for (auto& r : rows_) std::vector<std::uint64_t>().swap(r);
}

// Meshes one slice. It changes no shared state except through Flush, so slices can run in any
// order and at the same time.
void VoxelRenderJobParallel::Execute(int index) {
  const glm::ivec3 s = chunkSize;
  int d, slice;
  SliceOf(s, index, d, slice);
  const int u = (d + 1) % 3, v = (d + 2) % 3;
  const int su = s[u], sv = s[v], W = words_[d];
  glm::ivec3 stride(1, s.x, s.x * s.y);

  // Kept per thread so that their memory is reused from slice to slice; they must be reset at the
  // start of every call.
  thread_local std::vector<std::uint64_t> neg, pos;
  thread_local std::vector<MeshQuad> local;
  local.clear();
  neg.assign(std::size_t(sv) * W, 0);
  pos.assign(std::size_t(sv) * W, 0);
  bool any = false;
  for (int j = 0; j < sv; ++j) {
    const std::uint64_t* cur = slice >= 0 ? Row(d, slice, j) : nullptr;
    const std::uint64_t* nxt = slice + 1 < s[d] ? Row(d, slice + 1, j) : nullptr;
    for (int w = 0; w < W; ++w) {
      std::uint64_t c = cur ? cur[w] : 0, n = nxt ? nxt[w] : 0;
      // Splits the faces by which side is solid. With c = 0110 and n = 0011, neg is 0100 (solid in
      // this layer only) and pos is 0001 (solid in the next layer only).
      neg[std::size_t(j) * W + w] = c & ~n;
      pos[std::size_t(j) * W + w] = n & ~c;
      any |= (c ^ n) != 0;
    }
  }
  if (!any) return;

  const int plane = slice + 1;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::uint64_t>& mask = pass == 0 ? neg : pos;
    const int normal = pass == 0 ? -1 : 1;
    const int layer = pass == 0 ? slice : slice + 1;  // the solid cell the face belongs to
    // At slice -1 the first pass has layer -1, but its mask is then empty and cellAt is not
    // called; the clamp just avoids converting a negative number to unsigned.
    const std::size_t layerBase = std::size_t(layer < 0 ? 0 : layer) * stride[d];
    auto cellAt = [&](int i, int j) -> Color32 {
      return cells_[layerBase + std::size_t(i) * stride[u] + std::size_t(j) * stride[v]];
    };
    for (int j = 0; j < sv; ++j) {
      std::uint64_t* row = mask.data() + std::size_t(j) * W;
      for (int w = 0; w < W; ++w) {
        // Takes the lowest face left in the word. Clearing the merged cells below removes at least
        // this bit, so the loop ends.
        while (row[w] != 0) {
          int i = w * 64 + std::countr_zero(row[w]);
          Color32 first = cellAt(i, j);
          std::uint32_t key = Rgb(first);
          int run = RunLength(row, i, su);
          int width = run;
          // A run of set bits may cross colours: for A A B the width stops at 2, and B is picked
          // up by the next turn of the loop. Only r, g and b are compared, so cells that differ in
          // alpha merge and take the alpha of the first.
          if (!uniformColor_) {
            width = 1;
            while (width < run && Rgb(cellAt(i + width, j)) == key) ++width;
          }
          int h = 1;
          for (; j + h < sv; ++h) {
            const std::uint64_t* next = mask.data() + std::size_t(j + h) * W;
            // Checking the bits first is cheap, and it means colours are compared only for cells
            // that have a face here.
            if (!RangeAllSet(next, i, width)) break;
            if (!uniformColor_) {
              bool same = true;
              for (int k = 0; k < width && same; ++k) same = Rgb(cellAt(i + k, j + h)) == key;
              if (!same) break;
            }
          }
          for (int l = 0; l < h; ++l) ClearRange(mask.data() + std::size_t(j + l) * W, i, width);
          TempBlock tb;
          tb.color = first;
          tb.active = 1;
          tb.normal = normal;
          local.push_back(MakeQuad(d, u, v, plane, i, j, width, h, tb));
        }
      }
    }
  }
  Flush(local);
}

// Prepare has to finish before any slice starts, since it fills the rows and sizes the buffer that
// all slices share.
void VoxelRenderJobParallel::Run(bool parallel) {
  Prepare(parallel);
  voxeljobs::For(ItemCount(), 64, parallel, [this](int i) { Execute(i); });
}

std::vector<MeshQuad> GreedyMesh(const OptimizedVoxelData& chunk, bool parallel) {
  VoxelRenderJobParallel job;
  job.Setup(chunk);
  job.Run(parallel);
  if (job.Overflowed()) throw std::runtime_error("mesh job overran its quad buffer");
  // The buffer is sized for one quad per face, so the unused tail is cut off before it is handed
  // out.
  job.quads.resize(std::size_t(job.QuadCount()));
  return std::move(job.quads);
}

namespace {

// The k-th quad's four corners and two triangles, wound to face along its normal.
void AppendQuadGeometry(const MeshQuad& q, std::size_t k, std::vector<glm::vec3>& positions,
                        std::vector<std::uint32_t>& indices) {
  const int n = q.mask.normal;
  // The index arithmetic below gives proper triangles only for 1 and -1.
  if (n != 1 && n != -1) throw std::runtime_error("quad " + std::to_string(k) + " has no face normal");
  const auto b = std::uint32_t(4 * k);
  positions.insert(positions.end(), {q.bottomLeft, q.bottomRight, q.topLeft, q.topRight});
  // Normal 1 gives corners 0 1 3 and 3 2 0, facing down the axis, away from the solid cell in the
  // next layer. Normal -1 gives 0 3 1 and 3 0 2, facing up the axis.
  indices.insert(indices.end(), {b, b + 2 - n, b + 2 + n, b + 3, b + 1 + n, b + 1 - n});
}

}  // namespace

VoxelMesh BuildMesh(const MeshQuad* quads, std::size_t count, bool use32BitInt) {
  VoxelMesh m;
  m.index32 = use32BitInt;
  // 16384 quads make exactly 65536 vertices and still fit; one more switches the format.
  if (!use32BitInt && count * 4 > kMax16BitVertices) {
    Log::Warning("voxel mesh needs ", count * 4, " vertices, more than 16-bit indices address; using 32-bit indices");
    m.index32 = true;
  }
  m.positions.reserve(count * 4);
  m.colors.reserve(count * 4);
  m.uvs.reserve(count * 4);
  m.indices.reserve(count * 6);
  for (std::size_t k = 0; k < count; ++k) {
    const MeshQuad& q = quads[k];
    AppendQuadGeometry(q, k, m.positions, m.indices);
    glm::vec4 c = ToColorF(q.mask.color);
    m.colors.insert(m.colors.end(), {c, c, c, c});
    m.uvs.insert(m.uvs.end(), {glm::vec2(0, 0), glm::vec2(0, 1), glm::vec2(1, 0), glm::vec2(1, 1)});
  }
  m.RecalculateBounds();
  // Quads share no vertices, so each keeps its own flat normal and edges stay hard.
  m.RecalculateNormals();
  return m;
}

CollisionSurface BuildCollisionSurface(const OptimizedVoxelData& chunk) {
  OptimizedVoxelData shape(chunk.Size, chunk.Blocks);
  // Painting every solid cell the same colour lets faces merge across colour borders, giving fewer
  // triangles for the same shape. This is done on a copy, so the caller's grid keeps its colours.
  for (OptimizedVoxel& c : shape.Blocks)
    if (c.Active()) c.color = Color32{255, 255, 255, 255};
  const std::vector<MeshQuad> quads = GreedyMesh(shape, false);
  CollisionSurface out;
  out.positions.reserve(quads.size() * 4);
  out.indices.reserve(quads.size() * 6);
  for (std::size_t k = 0; k < quads.size(); ++k) AppendQuadGeometry(quads[k], k, out.positions, out.indices);
  return out;
}

void MeshBuilderParallel::StartMeshDrawing(const OptimizedVoxelData& chunk, glm::ivec4 /*meshIndexes*/,
                                           JobAllocator /*allocator*/, bool parallel) {
  // Waits for an earlier job and drops it, because its worker holds a raw pointer to the object
  // that is about to be replaced.
  Dispose();
  job_ = std::make_unique<VoxelRenderJobParallel>();
  job_->Setup(chunk);  // the copy is taken now; later edits of the grid wait for the next rebuild
  VoxelRenderJobParallel* job = job_.get();
  handle_ = voxeljobs::Schedule([job, parallel] { job->Run(parallel); });
}

// Also true when no job exists, so a true result does not promise a mesh.
bool MeshBuilderParallel::IsCompleted() const { return !job_ || handle_.IsCompleted(); }

// Blocks until the job is done. Returns nullopt without a job, and also after a failure, which is
// logged and discards the job. After success the job and its quads stay until Dispose or the next
// start.
std::optional<VoxelMesh> MeshBuilderParallel::GetVoxelObject(bool use32BitInt) {
  if (!job_) return std::nullopt;
  try {
    handle_.Complete();
    job_->ReleaseBlocks();
    if (job_->Overflowed()) throw std::runtime_error("mesh job overran its quad buffer");
    return BuildMesh(job_->quads.data(), std::size_t(job_->QuadCount()), use32BitInt);
  } catch (const std::exception& e) {
    Log::Error("ERROR BUILDING MESH! \n", e.what());
    job_.reset();
    return std::nullopt;
  }
}

// Waits before freeing, since the worker still uses the job object. A failure of the job is logged
// here, not passed on.
void MeshBuilderParallel::Dispose() {
  if (!job_) return;
  try {
    handle_.Complete();
  } catch (const std::exception& e) {
    Log::Error("voxel mesh job failed: ", e.what());
  }
  handle_ = {};
  job_.reset();
}

}  // namespace rb
