#include "game/voxel/VoxelMesher.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/Log.h"

namespace rb {

namespace {

// In-place transpose of a 64x64 bit matrix: bit c of word r <-> bit r of word c. Each stage swaps
// j-bit blocks between words k and k + j; the inner loop runs over contiguous words so that it
// is done two words at a time in vector registers.
void Transpose64(std::uint64_t a[64]) {
  std::uint64_t m = 0x00000000FFFFFFFFull;
  for (int j = 32; j != 0; j >>= 1, m ^= (m << j)) {
    for (int base = 0; base < 64; base += 2 * j) {
      std::uint64_t* lo = a + base;
      std::uint64_t* hi = a + base + j;
      for (int k = 0; k < j; ++k) {
        std::uint64_t t = ((lo[k] >> j) ^ hi[k]) & m;
        lo[k] ^= t << j;
        hi[k] ^= t;
      }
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

// Consecutive positions from i where both rows have the bit set.
inline int RunLengthBoth(const std::uint64_t* a, const std::uint64_t* b, int i, int limit) {
  int n = 0, pos = i;
  while (pos < limit) {
    int bit = pos & 63;
    std::uint64_t x = ~((a[pos >> 6] & b[pos >> 6]) >> bit);
    int avail = 64 - bit;
    int run = x == 0 ? avail : std::min(std::countr_zero(x), avail);
    n += run;
    pos += run;
    if (run < avail) break;
  }
  return std::min(n, limit - i);
}

// A cell's four bytes as one word; kRgbMask keeps r, g and b.
inline std::uint32_t Word(Color32 c) {
  std::uint32_t x;
  std::memcpy(&x, &c, sizeof x);
  return x;
}
constexpr std::uint32_t kRgbMask = std::endian::native == std::endian::little ? 0x00ffffffu : 0xffffff00u;

// Bit k set where cell k (of n <= 64) is solid.
inline std::uint64_t SolidBits(const Color32* c, int n) {
  std::uint64_t bits = 0;
  int k = 0;
#if defined(__SSE2__)
  const __m128i alphaMask = _mm_set1_epi32(int(0xff000000u));
  for (; k + 4 <= n; k += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k));
    __m128i empty = _mm_cmpeq_epi32(_mm_and_si128(v, alphaMask), _mm_setzero_si128());
    bits |= std::uint64_t(~_mm_movemask_ps(_mm_castsi128_ps(empty)) & 0xf) << k;
  }
#endif
  for (; k < n; ++k) bits |= std::uint64_t(c[k].a != 0) << k;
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

void ReferenceGreedyMesh(const OptimizedVoxelData& chunk, std::vector<MeshQuad>& out) {
  out.clear();
  const glm::ivec3 size = chunk.Size;
  const OptimizedVoxel* cells = chunk.Blocks.data();
  const glm::ivec3 stride(1, size.x, size.x * size.y);
  std::vector<TempBlock> mask(std::size_t(std::max({size.x * size.y, size.y * size.z, size.z * size.x})));
  const int items = MeshItemCount(size);
  for (int index = 0; index < items; ++index) {
    int d, slice;
    SliceOf(size, index, d, slice);
    const int u = (d + 1) % 3, v = (d + 2) % 3;
    const int su = size[u], sv = size[v];
    // The face between the cell of this layer and the next one along d, for every (u, v).
    int n = 0;
    for (int j = 0; j < sv; ++j) {
      for (int i = 0; i < su; ++i, ++n) {
        const std::size_t at = std::size_t(i) * std::size_t(stride[u]) + std::size_t(j) * std::size_t(stride[v]);
        const OptimizedVoxel* cur = slice >= 0 ? &cells[at + std::size_t(slice) * std::size_t(stride[d])] : nullptr;
        const OptimizedVoxel* next =
            slice + 1 < size[d] ? &cells[at + std::size_t(slice + 1) * std::size_t(stride[d])] : nullptr;
        const bool curSolid = cur && cur->Active(), nextSolid = next && next->Active();
        TempBlock& m = mask[std::size_t(n)];
        if (curSolid == nextSolid) {
          m = TempBlock{};
        } else if (curSolid) {
          m.color = cur->color;
          m.active = 1;
          m.normal = -1;
        } else {
          m.color = next->color;
          m.active = 1;
          m.normal = 1;
        }
      }
    }
    const int plane = slice + 1;
    n = 0;
    for (int j = 0; j < sv; ++j) {
      for (int i = 0; i < su;) {
        const TempBlock here = mask[std::size_t(n)];
        if (here.normal == 0) {
          ++i;
          ++n;
          continue;
        }
        int w = 1;
        while (i + w < su && mask[std::size_t(n + w)].Equals(here)) ++w;
        int h = 1;
        for (; j + h < sv; ++h) {
          bool ok = true;
          for (int k = 0; k < w && ok; ++k) ok = mask[std::size_t(n + k + h * su)].Equals(here);
          if (!ok) break;
        }
        out.push_back(MakeQuad(d, u, v, plane, i, j, w, h, here));
        for (int l = 0; l < h; ++l)
          for (int k = 0; k < w; ++k) mask[std::size_t(n + k + l * su)] = TempBlock{};
        i += w;
        n += w;
      }
    }
  }
}

std::vector<MeshQuad> ReferenceGreedyMesh(const OptimizedVoxelData& chunk) {
  std::vector<MeshQuad> out;
  ReferenceGreedyMesh(chunk, out);
  return out;
}

QuadBuffer::~QuadBuffer() { Release(); }

void QuadBuffer::Reserve(std::size_t n) {
  if (n <= capacity_) return;
  Release();
  // MeshQuad is an aggregate of floats and bytes (an implicit-lifetime type): raw storage holds
  // it without constructing, so growing costs no pass over memory the job overwrites anyway.
  data_ = static_cast<MeshQuad*>(std::malloc(n * sizeof(MeshQuad)));
  if (!data_) throw std::bad_alloc();
  capacity_ = n;
}

void QuadBuffer::Release() {
  std::free(data_);
  data_ = nullptr;
  capacity_ = 0;
}

namespace {

template <bool HW>
[[gnu::always_inline]] inline int BitCount(std::uint64_t x) {
  if constexpr (HW) return __builtin_popcountll(x);
  else return PopCount(x);
}

// How the solid cells among c[0..n) differ from `ref`, all four bytes ORed together (0: all equal).
inline std::uint32_t SolidDiff(const Color32* c, int n, std::uint32_t ref) {
  std::uint32_t diff = 0;
  int k = 0;
#if defined(__SSE2__)
  const __m128i alphaMask = _mm_set1_epi32(int(0xff000000u));
  const __m128i r = _mm_set1_epi32(int(ref));
  __m128i acc = _mm_setzero_si128();
  for (; k + 4 <= n; k += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k));
    __m128i empty = _mm_cmpeq_epi32(_mm_and_si128(v, alphaMask), _mm_setzero_si128());
    acc = _mm_or_si128(acc, _mm_andnot_si128(empty, _mm_xor_si128(v, r)));
  }
  acc = _mm_or_si128(acc, _mm_shuffle_epi32(acc, 0x4e));
  acc = _mm_or_si128(acc, _mm_shuffle_epi32(acc, 0xb1));
  diff = std::uint32_t(_mm_cvtsi128_si32(acc));
#endif
  for (; k < n; ++k)
    if (c[k].a != 0) diff |= Word(c[k]) ^ ref;
  return diff;
}

// What the scan of one z-layer learns: its faces along x and y, and the colour of its first
// solid cell with how the others differ from it.
struct LayerScan {
  std::size_t faces = 0;
  bool haveFirst = false;
  std::uint32_t first = 0, diff = 0;
};

// One z-layer: sets the solid bits of its x-rows, counts its faces along x and y and compares
// the colours of its solid cells. Built twice, with and without the popcount instruction.
template <bool HW>
[[gnu::always_inline]] inline void ScanLayerBody(const Color32* src, std::uint64_t* rows, int sx, int sy, int W,
                                                 LayerScan& out) {
  const bool fullLastWord = sx % 64 == 0;
  std::size_t faces = 0;
  for (int y = 0; y < sy; ++y) {
    std::uint64_t* row = rows + std::size_t(y) * W;
    const Color32* c = src + std::size_t(sx) * y;
    std::uint64_t carry = 0;
    for (int w = 0; w < W; ++w) {
      const int x0 = w * 64, n = std::min(64, sx - x0);
      const std::uint64_t r = SolidBits(c + x0, n);
      row[w] = r;
      faces += std::size_t(BitCount<HW>(r ^ ((r << 1) | carry)));
      carry = r >> 63;
      faces += std::size_t(BitCount<HW>(r ^ (y > 0 ? row[w - W] : 0)));
      if (r != 0 && out.diff == 0) {  // once two colours are seen the layer is not uniform
        if (!out.haveFirst) {
          out.first = Word(c[x0 + std::countr_zero(r)]);
          out.haveFirst = true;
        }
        out.diff |= SolidDiff(c + x0, n, out.first);
      }
    }
    if (fullLastWord) faces += std::size_t(carry);
    if (y == sy - 1)  // the top row's faces toward +y
      for (int w = 0; w < W; ++w) faces += std::size_t(BitCount<HW>(row[w]));
  }
  out.faces = faces;
}

[[gnu::target("popcnt")]] void ScanLayerPopcnt(const Color32* src, std::uint64_t* rows, int sx, int sy, int W,
                                               LayerScan& out) {
  ScanLayerBody<true>(src, rows, sx, sy, W, out);
}
void ScanLayerPlain(const Color32* src, std::uint64_t* rows, int sx, int sy, int W, LayerScan& out) {
  ScanLayerBody<false>(src, rows, sx, sy, W, out);
}

bool HasPopcnt() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("popcnt");
  return has;
#else
  return false;
#endif
}

void ScanLayer(const Color32* src, std::uint64_t* rows, int sx, int sy, int W, LayerScan& out) {
  (HasPopcnt() ? ScanLayerPopcnt : ScanLayerPlain)(src, rows, sx, sy, W, out);
}

// Faces along z between layer rows `cur` and the layer below (null at the bottom), plus those of
// `cur` toward +z when it is the top layer.
template <bool HW>
[[gnu::always_inline]] inline std::size_t LayerZFacesBody(const std::uint64_t* cur, const std::uint64_t* below,
                                                          bool top, std::size_t words) {
  std::size_t n = 0;
  for (std::size_t k = 0; k < words; ++k) n += std::size_t(BitCount<HW>(cur[k] ^ (below ? below[k] : 0)));
  if (top)
    for (std::size_t k = 0; k < words; ++k) n += std::size_t(BitCount<HW>(cur[k]));
  return n;
}
[[gnu::target("popcnt")]] std::size_t LayerZFacesPopcnt(const std::uint64_t* cur, const std::uint64_t* below, bool top,
                                                        std::size_t words) {
  return LayerZFacesBody<true>(cur, below, top, words);
}
std::size_t LayerZFaces(const std::uint64_t* cur, const std::uint64_t* below, bool top, std::size_t words) {
  return HasPopcnt() ? LayerZFacesPopcnt(cur, below, top, words) : LayerZFacesBody<false>(cur, below, top, words);
}

// Items per batch for `count` items on the workers: about eight batches per worker, so that two
// workers finish together although items differ in cost, and never more than 16 items.
int BatchSize(int count, bool parallel) {
  if (!parallel) return std::max(1, count);
  const int workers = std::max(1, Jobs::WorkerCount());
  return std::clamp(count / (8 * workers), 1, 16);
}

}  // namespace

ColorBuffer::~ColorBuffer() { std::free(data_); }

Color32* ColorBuffer::Fit(std::size_t n) {
  if (n > capacity_) {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    data_ = static_cast<Color32*>(std::malloc(n * sizeof(Color32)));  // written in full by Setup
    if (!data_) throw std::bad_alloc();
    capacity_ = n;
  }
  return data_;
}

void ColorBuffer::Release() {
  std::free(data_);
  data_ = nullptr;
  capacity_ = 0;
}

bool VoxelRenderJobParallel::WorthParallel(std::size_t faces) { return faces >= kParallelMeshMinFaces; }

void VoxelRenderJobParallel::Setup(const OptimizedVoxelData& chunk) {
  const glm::ivec3 s = chunk.Size;
  if (s.x < 1 || s.y < 1 || s.z < 1 || std::size_t(s.x) * s.y * s.z != chunk.Blocks.size())
    throw std::invalid_argument("voxel grid size does not match its cells");
  chunkSize = s;
  // A plain copy and nothing else: the caller's thread is free again as soon as it can be (the
  // copy runs at memory speed); everything that reads the cells is done by Run, in batches.
  Color32* cells = cells_.Fit(chunk.Blocks.size());
  std::memcpy(static_cast<void*>(cells), chunk.Blocks.data(), chunk.Blocks.size() * sizeof(Color32));
  quadIndex = 0;
  overflow_ = false;
  faces_ = 0;
}

void VoxelRenderJobParallel::Prepare(bool parallel) {
  const glm::ivec3 s = chunkSize;
  const std::size_t cellCount = std::size_t(s.x) * s.y * s.z;
  for (int d = 0; d < 3; ++d) {
    const int u = (d + 1) % 3, v = (d + 2) % 3;
    words_[d] = (s[u] + 63) / 64;
    rows_[d].resize(std::size_t(s[d]) * s[v] * words_[d]);  // every word is written before it is read
  }
  const int w0 = words_[0], w1 = words_[1], w2 = words_[2];
  const Color32* src = cells_.data();
  const std::size_t layerCells = std::size_t(s.x) * s.y, layerWords = std::size_t(s.y) * w2;

  // First the z-layers, each on its own: the solid bits of its x-rows, its faces along x and y,
  // its colours, and its share of the slices along x (rows along y, indexed [x][z]).
  const bool scanParallel = parallel && cellCount >= kParallelScanMinCells;
  std::vector<LayerScan> layers(std::size_t(s.z));
  voxeljobs::For(s.z, BatchSize(s.z, scanParallel), scanParallel, [&](int z) {
    std::uint64_t* rows = rows_[2].data() + std::size_t(z) * layerWords;
    ScanLayer(src + std::size_t(z) * layerCells, rows, s.x, s.y, w2, layers[std::size_t(z)]);
    TransposeBits(
        s.y, s.x, [&](int y, int w) { return rows[std::size_t(y) * w2 + w]; },
        [&](int x, int w) -> std::uint64_t& { return rows_[0][(std::size_t(x) * s.z + z) * w0 + w]; });
  });
  std::size_t facesXY = 0;
  bool haveFirst = false, uniform = true;
  std::uint32_t first = 0;
  for (const LayerScan& l : layers) {
    facesXY += l.faces;
    if (!l.haveFirst) continue;
    if (!haveFirst) {
      first = l.first;
      haveFirst = true;
    }
    uniform = uniform && l.diff == 0 && l.first == first;
  }

  // Then what needs every layer: the slices along y (rows along z, indexed [y][x]) and the faces
  // between neighbouring layers.
  const bool restParallel = parallel && WorthParallel(facesXY);
  std::vector<std::size_t> facesZ(std::size_t(s.z));
  voxeljobs::For(s.y + s.z, BatchSize(s.y + s.z, restParallel), restParallel, [&](int item) {
    if (item < s.y) {
      const int y = item;
      TransposeBits(
          s.z, s.x, [&](int z, int w) { return rows_[2][(std::size_t(z) * s.y + y) * w2 + w]; },
          [&](int x, int w) -> std::uint64_t& { return rows_[1][(std::size_t(y) * s.x + x) * w1 + w]; });
    } else {
      const int z = item - s.y;
      const std::uint64_t* cur = rows_[2].data() + std::size_t(z) * layerWords;
      facesZ[std::size_t(z)] = LayerZFaces(cur, z > 0 ? cur - layerWords : nullptr, z == s.z - 1, layerWords);
    }
  });
  faces_ = facesXY;
  for (std::size_t f : facesZ) faces_ += f;
  uniformColor_ = uniform;
  std::memcpy(static_cast<void*>(&firstColor_), &first, sizeof firstColor_);
  parallel_ = parallel && WorthParallel(faces_);
  // No slice can emit more quads than it has faces.
  capacity_ = faces_;
  quads.Reserve(faces_);  // a reused job keeps its buffer
  quadIndex = 0;
}

// Per-thread working memory of one slice: the face masks of both sides, the "same colour as the
// previous cell along u" and "same colour as the cell before along v" bits, the colours of the
// face cells and the slice's quads until they are written out.
struct VoxelRenderJobParallel::Scratch {
  struct Quad {
    int i, j, w, h;
    Color32 color;
    int normal;
  };
  std::vector<std::uint64_t> neg, pos, same, up;
  // Which rows j (bits over v) and which cells i (bits over u, any row) have faces, per side.
  std::vector<std::uint64_t> negRows, posRows, negCols, posCols;
  std::vector<std::uint32_t> colour;  // [j * su + i], valid at face cells of the current pass
  std::vector<Quad> out;

  void Fit(std::size_t rowWords, std::size_t cells, std::size_t vWords, std::size_t uWords) {
    negRows.assign(vWords, 0);
    posRows.assign(vWords, 0);
    negCols.assign(uWords, 0);
    posCols.assign(uWords, 0);
    if (neg.size() < rowWords) {
      neg.resize(rowWords);
      pos.resize(rowWords);
      same.resize(rowWords);
      up.resize(rowWords);
    }
    if (colour.size() < cells) colour.resize(cells);
  }
};

template <bool OneWord, bool Uniform>
void VoxelRenderJobParallel::MergePass(Scratch& sc, int d, int layer, int normal, int /*plane*/) {
  const glm::ivec3 s = chunkSize;
  const int u = (d + 1) % 3, v = (d + 2) % 3;
  const int su = s[u], sv = s[v];
  const int W = OneWord ? 1 : words_[d];
  std::uint64_t* F = normal < 0 ? sc.neg.data() : sc.pos.data();
  std::uint64_t* G = sc.same.data();
  std::uint64_t* U = sc.up.data();
  std::uint32_t* col = sc.colour.data();
  const std::uint64_t* rowMask = normal < 0 ? sc.negRows.data() : sc.posRows.data();
  const int RW = (sv + 63) / 64;
  // Calls fn(j) for the rows that had faces when the slice was masked, in order.
  auto eachRow = [&](auto&& fn) {
    for (int rw = 0; rw < RW; ++rw)
      for (std::uint64_t m = rowMask[rw]; m != 0; m &= m - 1) fn(rw * 64 + std::countr_zero(m));
  };

  if constexpr (!Uniform) {
    // One colour read per face cell, in the grid's memory order where the slice allows it.
    const std::size_t sx = std::size_t(s.x), sxy = std::size_t(s.x) * s.y;
    if (d == 2) {  // rows of the slice are x-rows of the grid
      const Color32* base = cells_.data() + std::size_t(layer) * sxy;
      eachRow([&](int j) {
        const Color32* rowCells = base + std::size_t(j) * sx;
        std::uint32_t* dst = col + std::size_t(j) * su;
        for (int w = 0; w < W; ++w)
          for (std::uint64_t x = F[std::size_t(j) * W + w]; x != 0; x &= x - 1) {
            const int k = w * 64 + std::countr_zero(x);
            dst[k] = Word(rowCells[k]);
          }
      });
    } else if (d == 1) {  // u = z, v = x: walk the layer's x-rows, reading the same faces as bits along x
      const int W2 = words_[2];
      const int slice = normal < 0 ? layer : layer - 1;
      const std::uint64_t* cols = normal < 0 ? sc.negCols.data() : sc.posCols.data();
      for (int cw = 0; cw < W; ++cw)
        for (std::uint64_t cm = cols[cw]; cm != 0; cm &= cm - 1) {
        const int z = cw * 64 + std::countr_zero(cm);
        const std::uint64_t* cur = slice >= 0 ? rows_[2].data() + (std::size_t(z) * s.y + slice) * W2 : nullptr;
        const std::uint64_t* nxt = slice + 1 < s.y ? rows_[2].data() + (std::size_t(z) * s.y + slice + 1) * W2 : nullptr;
        const Color32* rowCells = cells_.data() + std::size_t(z) * sxy + std::size_t(layer) * sx;
        for (int w = 0; w < W2; ++w) {
          const std::uint64_t c = cur ? cur[w] : 0, n = nxt ? nxt[w] : 0;
          for (std::uint64_t x = normal < 0 ? c & ~n : n & ~c; x != 0; x &= x - 1) {
            const int k = w * 64 + std::countr_zero(x);
            col[std::size_t(k) * su + z] = Word(rowCells[k]);
          }
        }
        }
    } else {  // u = y, v = z: strided, but neighbouring x-slices share the cache lines
      const Color32* base = cells_.data() + layer;
      eachRow([&](int j) {
        const Color32* plane = base + std::size_t(j) * sxy;
        std::uint32_t* dst = col + std::size_t(j) * su;
        for (int w = 0; w < W; ++w)
          for (std::uint64_t x = F[std::size_t(j) * W + w]; x != 0; x &= x - 1) {
            const int k = w * 64 + std::countr_zero(x);
            dst[k] = Word(plane[std::size_t(k) * sx]);
          }
      });
    }
    // G[j] bit k: cells k-1 and k of row j are both faces of the same colour.
    // U[j] bit k: cells k of rows j and j+1 are both faces of the same colour.
    eachRow([&](int j) {
      const std::uint64_t* f = F + std::size_t(j) * W;
      const std::uint32_t* c = col + std::size_t(j) * su;
      std::uint64_t carry = 0;
      for (int w = 0; w < W; ++w) {
        std::uint64_t pairs = f[w] & ((f[w] << 1) | carry), r = 0;
        carry = f[w] >> 63;
        for (std::uint64_t x = pairs; x != 0; x &= x - 1) {
          const int b = std::countr_zero(x), k = w * 64 + b;
          r |= std::uint64_t(((c[k] ^ c[k - 1]) & kRgbMask) == 0) << b;
        }
        G[std::size_t(j) * W + w] = r;
      }
      if (j + 1 < sv) {
        const std::uint64_t* fn = f + W;
        const std::uint32_t* cn = c + su;
        for (int w = 0; w < W; ++w) {
          std::uint64_t r = 0;
          for (std::uint64_t x = f[w] & fn[w]; x != 0; x &= x - 1) {
            const int b = std::countr_zero(x), k = w * 64 + b;
            r |= std::uint64_t(((c[k] ^ cn[k]) & kRgbMask) == 0) << b;
          }
          U[std::size_t(j) * W + w] = r;
        }
      }
    });
  }

  // The greedy merge as a slice-mask mesher does it (rows of v in order, cells of u in order,
  // width first, then height), with the mask's "equal to the first cell" tests read off bits.
  eachRow([&](int j) {
    std::uint64_t* f = F + std::size_t(j) * W;
    for (int w = 0; w < W; ++w) {
      while (f[w] != 0) {
        const int i = w * 64 + std::countr_zero(f[w]);
        int width, h = 1;
        if constexpr (OneWord) {
          if constexpr (Uniform) {
            width = std::countr_one(f[0] >> i);
          } else {
            const std::uint64_t grow = f[0] & G[j];
            width = 1 + (i + 1 < 64 ? std::countr_one(grow >> (i + 1)) : 0);
          }
          const std::uint64_t span = SpanMask(i, width);
          for (; j + h < sv; ++h) {
            if ((F[j + h] & span) != span) break;
            if constexpr (!Uniform)
              if ((U[j + h - 1] & span) != span) break;
          }
          for (int l = 0; l < h; ++l) F[j + l] &= ~span;
        } else {
          if constexpr (Uniform) width = RunLength(f, i, su);
          else width = 1 + (i + 1 < su ? RunLengthBoth(f, G + std::size_t(j) * W, i + 1, su) : 0);
          for (; j + h < sv; ++h) {
            if (!RangeAllSet(F + std::size_t(j + h) * W, i, width)) break;
            if constexpr (!Uniform)
              if (!RangeAllSet(U + std::size_t(j + h - 1) * W, i, width)) break;
          }
          for (int l = 0; l < h; ++l) ClearRange(F + std::size_t(j + l) * W, i, width);
        }
        Color32 c = firstColor_;
        if constexpr (!Uniform) std::memcpy(static_cast<void*>(&c), col + std::size_t(j) * su + i, sizeof c);
        sc.out.push_back({i, j, width, h, c, normal});
      }
    }
  });
}

void VoxelRenderJobParallel::Flush(Scratch& sc, int d, int plane) {
  if (sc.out.empty()) return;
  // One atomic reservation per slice: a contiguous run of slots for all of its quads.
  const int n = int(sc.out.size());
  const int slot = quadIndex.fetch_add(n, std::memory_order_relaxed);
  std::size_t fit = slot < 0 ? 0 : std::min<std::size_t>(sc.out.size(), capacity_ > std::size_t(slot) ? capacity_ - std::size_t(slot) : 0);
  if (fit < sc.out.size()) overflow_ = true;  // cannot happen with a face-sized buffer; never write past it
  MeshQuad* dst = quads.data() + slot;
  // The corners as MakeQuad places them, with the axes fixed per slice direction.
  auto write = [&](auto axis) {
    constexpr int D = decltype(axis)::value, U = (D + 1) % 3, V = (D + 2) % 3;
    const float p = float(plane) - 0.5f;
    for (std::size_t k = 0; k < fit; ++k) {
      const Scratch::Quad& q = sc.out[k];
      MeshQuad& m = dst[k];
      glm::vec3 bl;
      bl[D] = p;
      bl[U] = float(q.i) - 0.5f;
      bl[V] = float(q.j) - 0.5f;
      glm::vec3 du(0.f), dv(0.f);
      du[U] = float(q.w);
      dv[V] = float(q.h);
      m.bottomLeft = bl;
      m.topLeft = bl + du;
      m.topRight = bl + du + dv;
      m.bottomRight = bl + dv;
      m.mask.color = q.color;
      m.mask.active = 1;
      m.mask.normal = q.normal;
    }
  };
  if (d == 0) write(std::integral_constant<int, 0>{});
  else if (d == 1) write(std::integral_constant<int, 1>{});
  else write(std::integral_constant<int, 2>{});
  sc.out.clear();
}

int VoxelRenderJobParallel::QuadCount() const {
  // The counter advances even when quads were dropped, so it is clamped to the slots that were
  // really available.
  return int(std::min<std::size_t>(std::size_t(std::max(0, quadIndex.load())), capacity_));
}

void VoxelRenderJobParallel::ReleaseBlocks() {
  cells_.Release();
  for (auto& r : rows_) std::vector<std::uint64_t>().swap(r);
}

void VoxelRenderJobParallel::Execute(int index) {
  const glm::ivec3 s = chunkSize;
  int d, slice;
  SliceOf(s, index, d, slice);
  const int u = (d + 1) % 3, v = (d + 2) % 3;
  const int sv = s[v], W = words_[d];

  thread_local Scratch sc;
  sc.Fit(std::size_t(sv) * W, std::size_t(sv) * std::size_t(s[u]), std::size_t(sv + 63) / 64, std::size_t(W));
  sc.out.clear();
  std::uint64_t anyNeg = 0, anyPos = 0;
  const std::uint64_t* curLayer = slice >= 0 ? Row(d, slice, 0) : nullptr;
  const std::uint64_t* nxtLayer = slice + 1 < s[d] ? Row(d, slice + 1, 0) : nullptr;
  for (int j = 0; j < sv; ++j) {
    const std::uint64_t* cur = curLayer ? curLayer + std::size_t(j) * W : nullptr;
    const std::uint64_t* nxt = nxtLayer ? nxtLayer + std::size_t(j) * W : nullptr;
    std::uint64_t rowNeg = 0, rowPos = 0;
    for (int w = 0; w < W; ++w) {
      const std::uint64_t c = cur ? cur[w] : 0, n = nxt ? nxt[w] : 0;
      const std::uint64_t ng = c & ~n, ps = n & ~c;
      sc.neg[std::size_t(j) * W + w] = ng;
      sc.pos[std::size_t(j) * W + w] = ps;
      sc.negCols[std::size_t(w)] |= ng;
      sc.posCols[std::size_t(w)] |= ps;
      rowNeg |= ng;
      rowPos |= ps;
    }
    sc.negRows[std::size_t(j >> 6)] |= std::uint64_t(rowNeg != 0) << (j & 63);
    sc.posRows[std::size_t(j >> 6)] |= std::uint64_t(rowPos != 0) << (j & 63);
    anyNeg |= rowNeg;
    anyPos |= rowPos;
  }
  const int plane = slice + 1;
  auto pass = [&](int layer, int normal) {
    if (W == 1) {
      if (uniformColor_) MergePass<true, true>(sc, d, layer, normal, plane);
      else MergePass<true, false>(sc, d, layer, normal, plane);
    } else {
      if (uniformColor_) MergePass<false, true>(sc, d, layer, normal, plane);
      else MergePass<false, false>(sc, d, layer, normal, plane);
    }
  };
  if (anyNeg) pass(slice, -1);     // faces of this layer's cells, looking toward +d
  if (anyPos) pass(slice + 1, 1);  // faces of the next layer's cells, looking toward -d
  Flush(sc, d, plane);
}

void VoxelRenderJobParallel::Run(bool parallel) {
  Prepare(parallel);
  // Small batches: slices along x cost more than the others (their colours are strided), and
  // the workers must finish together.
  voxeljobs::For(ItemCount(), std::min(8, BatchSize(ItemCount(), parallel_)), parallel_, [this](int i) { Execute(i); });
}

std::vector<MeshQuad> GreedyMesh(const OptimizedVoxelData& chunk, bool parallel) {
  VoxelRenderJobParallel job;
  job.Setup(chunk);
  job.Run(parallel);
  if (job.Overflowed()) throw std::runtime_error("mesh job overran its quad buffer");
  const MeshQuad* q = job.quads.data();
  return std::vector<MeshQuad>(q, q + job.QuadCount());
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
