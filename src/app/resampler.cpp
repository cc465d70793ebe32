// Bilinear resampling for turned pictures: the plain loop and the fast one with the same pixels.
#include "app/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace app {

namespace {

// Scale of the 16.16 numbers: one texel is 65536, so >> 16 gives the texel index and the low 16
// bits the fraction.
constexpr float One = 65536;

// Where a row starts in the source, and how far a pixel moves along it, in 16.16 bordered texel
// space (texel i of the picture has its centre at i + 1). Both loops take these same numbers.
struct Row {
  int32_t u, v, du, dv;
};

// Turns a map into per-row starts and a constant per-pixel step. The step is rounded to an integer
// once here, while At works out each row's start afresh from floats, so rounding error grows along
// a row but does not carry from one row to the next.
struct Stepper {
  float halfW, halfH, c, s, mx, my;
  int w, h;
  int32_t du, dv;
  Stepper(const ResampleSource& src, const ResampleMap& m)
      : halfW(src.width / 2.0f), halfH(src.height / 2.0f), c(m.cos), s(m.sin), mx(m.texelsX), my(m.texelsY),
        w(m.width), h(m.height), du(static_cast<int32_t>(std::lround(m.texelsX * m.cos * One))),
        dv(static_cast<int32_t>(std::lround(m.texelsY * m.sin * One))) {}
  Row At(int y) const {
    // Screen y grows downwards; the picture's y upwards.
    const float oy = y + 0.5f - h / 2.0f, ox = 0.5f - w / 2.0f;
    // The 0.5 turns picture coordinates into bordered ones, where the first texel's centre is 1.
    // With a 4 wide source and output, no turn and scale 1, pixel 0 has ox = -1.5 and su = 2 - 1.5
    // + 0.5 = 1: exactly the first texel, with no blending.
    const float su = halfW + mx * (c * ox - s * oy) + 0.5f, sv = halfH + my * (s * ox + c * oy) + 0.5f;
    return {static_cast<int32_t>(std::lround(su * One)), static_cast<int32_t>(std::lround(sv * One)), du, dv};
  }
};

// Blends two channels per multiplication, with f in 0..255. The weights add up to 256, so a
// channel sum is at most 255 * 256 = 65280 and cannot carry into its neighbour. For 200 and 100
// with f = 64: (200 * 192 + 100 * 64) >> 8 = 175.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
  const uint32_t rb = (((a & 0xff00ffu) * (256 - f) + (b & 0xff00ffu) * f) >> 8) & 0xff00ffu;
  // Alpha and green are moved down before multiplying, so their results already sit in the right
  // bytes and need only the mask, no shift.
  const uint32_t ag = (((a >> 8) & 0xff00ffu) * (256 - f) + ((b >> 8) & 0xff00ffu) * f) & 0xff00ff00u;
  return rb | ag;
}

// v * t / 255 rounded to nearest, without a division: 200 * 90 gives 18128, then (18128 + 70) >> 8
// = 71. A factor of 255 returns v unchanged.
inline uint32_t Mul(uint32_t v, uint32_t t) {
  const uint32_t p = v * t + 128;
  return (p + (p >> 8)) >> 8;
}

// Reads a 2 x 2 block, so the caller must keep u >> 16 within 0..width and v >> 16 within
// 0..height; the border supplies the extra column and row. Here stride is the source's row length,
// not the output's.
inline uint32_t Sample(const uint32_t* s, int stride, int32_t u, int32_t v, bool tinted, Tint tint) {
  const uint32_t* r0 = s + static_cast<std::ptrdiff_t>(v >> 16) * stride + (u >> 16);
  const uint32_t* r1 = r0 + stride;
  // Only the top 8 bits of each fraction become weights; Pair must cut them the same way to give
  // equal words.
  const uint32_t fx = (static_cast<uint32_t>(u) >> 8) & 0xff, fy = (static_cast<uint32_t>(v) >> 8) & 0xff;
  uint32_t p = Lerp(Lerp(r0[0], r0[1], fx), Lerp(r1[0], r1[1], fx), fy);
  if (tinted)
    p = (Mul(p >> 24, tint.a) << 24) | (Mul((p >> 16) & 0xff, tint.r) << 16) | (Mul((p >> 8) & 0xff, tint.g) << 8) |
        Mul(p & 0xff, tint.b);
  return p;
}

// Floor and ceiling of a / b for any signs.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// C++ division truncates towards zero, so FloorDiv takes one off when the signs differ and a
// remainder is left: -7 / 2 is -3, its floor -4. The ceiling is the negated floor of -a, here -3.
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Narrows [first, end) to the pixels i whose texel (u + i * d) >> 16 lies in [lo, hi].
void Clip(int64_t u, int64_t d, int64_t lo, int64_t hi, int64_t& first, int64_t& end) {
  const int64_t a = lo * 65536, b = (hi + 1) * 65536 - 1;  // u + i * d in [a, b]
  // The texel does not change along the row, so the run is kept whole or emptied; this also keeps
  // zero out of the divisions below.
  if (d == 0) {
    if (u < a || u > b) end = first;
    return;
  }
  // A negative step enters the range at b and leaves it at a, so the bounds swap. With u = 0, d =
  // 32768, lo = 1 and hi = 2, the range is 65536..196607, i0 = 2, i1 = 5 and the run is [2, 6).
  // The result may have end below first, which callers must treat as empty.
  const int64_t i0 = d > 0 ? CeilDiv(a - u, d) : CeilDiv(b - u, d);
  const int64_t i1 = d > 0 ? FloorDiv(b - u, d) : FloorDiv(a - u, d);
  first = std::max(first, i0);
  end = std::min(end, i1 + 1);
}

#if defined(__SSE2__)
// Two output pixels: each channel in a 16-bit lane, the same sums as Lerp and Mul.
inline __m128i Pair(const uint32_t* s, int stride, int32_t ua, int32_t va, int32_t ub, int32_t vb, bool tinted,
                    __m128i tintv) {
  const __m128i zero = _mm_setzero_si128();
  const uint32_t* a = s + static_cast<std::ptrdiff_t>(va >> 16) * stride + (ua >> 16);
  const uint32_t* b = s + static_cast<std::ptrdiff_t>(vb >> 16) * stride + (ub >> 16);
  const __m128i topA = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
  const __m128i topB = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
  const __m128i botA = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + stride));
  const __m128i botB = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + stride));
  const __m128i top = _mm_unpacklo_epi32(topA, topB);  // left a, left b, right a, right b
  const __m128i bot = _mm_unpacklo_epi32(botA, botB);
  const short fxa = static_cast<short>((static_cast<uint32_t>(ua) >> 8) & 0xff);
  const short fxb = static_cast<short>((static_cast<uint32_t>(ub) >> 8) & 0xff);
  const short fya = static_cast<short>((static_cast<uint32_t>(va) >> 8) & 0xff);
  const short fyb = static_cast<short>((static_cast<uint32_t>(vb) >> 8) & 0xff);
  // _mm_set_epi16 takes the highest lane first, so pixel a's weights land in the low four lanes,
  // beside a's channels.
  const __m128i fx = _mm_set_epi16(fxb, fxb, fxb, fxb, fxa, fxa, fxa, fxa);
  const __m128i fy = _mm_set_epi16(fyb, fyb, fyb, fyb, fya, fya, fya, fya);
  const __m128i full = _mm_set1_epi16(256);
  const __m128i gx = _mm_sub_epi16(full, fx), gy = _mm_sub_epi16(full, fy);
  // Every sum stays below 2^16: the 16-bit products and adds are exact.
  const __m128i t = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), gx),
                                                 _mm_mullo_epi16(_mm_unpackhi_epi8(top, zero), fx)),
                                   8);
  const __m128i u = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(bot, zero), gx),
                                                 _mm_mullo_epi16(_mm_unpackhi_epi8(bot, zero), fx)),
                                   8);
  __m128i p = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, gy), _mm_mullo_epi16(u, fy)), 8);
  if (tinted) {
    // At most 255 * 255 + 128 = 65153, and adding its own high byte still fits 16 bits, so Mul's
    // rounding carries over unchanged.
    const __m128i q = _mm_add_epi16(_mm_mullo_epi16(p, tintv), _mm_set1_epi16(128));
    p = _mm_srli_epi16(_mm_add_epi16(q, _mm_srli_epi16(q, 8)), 8);
  }
  // The lanes are at most 255 here, so packing does not saturate; the two pixels are in the low 8
  // bytes, which is what the caller stores.
  return _mm_packus_epi16(p, p);
}
#endif

}  // namespace

// Needs argb, width and height set, and must run again after the words change, since the fast loop
// trusts the box. It tests whole words, so a word with zero alpha but some colour counts too.
void FindOpaqueBox(ResampleSource& src) {
  const int bw = src.width + 2, bh = src.height + 2;
  // Starting values that the first non-zero word replaces; if there is none, x1 < x0 remains and
  // marks the box empty.
  src.x0 = bw;
  src.y0 = bh;
  src.x1 = src.y1 = -1;
  for (int y = 0; y < bh; ++y) {
    const uint32_t* row = src.argb + static_cast<std::ptrdiff_t>(y) * bw;
    int first = 0;
    while (first < bw && row[first] == 0) ++first;
    if (first == bw) continue;
    int last = bw - 1;
    while (row[last] == 0) --last;
    src.x0 = std::min(src.x0, first);
    src.x1 = std::max(src.x1, last);
    src.y0 = std::min(src.y0, y);
    src.y1 = y;
  }
}

// The returned source does not own its words: `argb` must outlive it and not be reallocated
// meanwhile.
ResampleSource BorderedSource(const uint8_t* rgba, int width, int height, std::vector<uint32_t>& argb, size_t pitch) {
  if (pitch == 0) pitch = static_cast<size_t>(width) * 4;
  const int bw = width + 2;
  argb.assign(static_cast<size_t>(bw) * (height + 2), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* q = rgba + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4;
      argb[static_cast<size_t>(y + 1) * bw + x + 1] =
          (uint32_t{q[3]} << 24) | (uint32_t{q[0]} << 16) | (uint32_t{q[1]} << 8) | q[2];
    }
  ResampleSource source{argb.data(), width, height};
  FindOpaqueBox(source);
  return source;
}

// Unlike BorderedSource, a pitch of 0 does not mean packed here: it would copy the first row into
// every row.
ResampleSource BorderedWords(const uint8_t* words, int width, int height, size_t pitch, std::vector<uint32_t>& argb) {
  const int bw = width + 2;
  argb.assign(static_cast<size_t>(bw) * (height + 2), 0);
  for (int y = 0; y < height; ++y)
    std::memcpy(argb.data() + static_cast<size_t>(y + 1) * bw + 1, words + static_cast<size_t>(y) * pitch,
                static_cast<size_t>(width) * 4);
  ResampleSource source{argb.data(), width, height};
  FindOpaqueBox(source);
  return source;
}

void ResamplePlain(const ResampleSource& src, const ResampleMap& map, Tint tint, uint32_t* out, int stride) {
  const Stepper step(src, map);
  const int bw = src.width + 2;
  // The last allowed index is the width itself, as the sample then also reads column width + 1,
  // the border. Compared as unsigned, a negative index becomes huge and fails the same test.
  const uint32_t maxX = static_cast<uint32_t>(src.width), maxY = static_cast<uint32_t>(src.height);
  const bool tinted = !(tint == Tint{});
  for (int yy = 0; yy < map.height; ++yy) {
    Row r = step.At(yy);
    uint32_t* o = out + static_cast<std::ptrdiff_t>(yy) * stride;
    for (int xx = 0; xx < map.width; ++xx, r.u += r.du, r.v += r.dv) {
      const int32_t x0 = r.u >> 16, y0 = r.v >> 16;
      o[xx] = static_cast<uint32_t>(x0) > maxX || static_cast<uint32_t>(y0) > maxY
                  ? 0
                  : Sample(src.argb, bw, r.u, r.v, tinted, tint);
    }
  }
}

void ResampleFast(const ResampleSource& src, const ResampleMap& map, Tint tint, uint32_t* out, int stride) {
  ResampleFastRows(src, map, tint, out, stride, 0, map.height);
}

void ResampleFastRows(const ResampleSource& src, const ResampleMap& map, Tint tint, uint32_t* out, int stride,
                      int rowBegin, int rowEnd) {
  // Clamped before `out` is moved, because the window function expects its pointer at the first
  // row it really writes.
  const int first = std::max(0, rowBegin);
  ResampleFastWindow(src, map, tint, out + static_cast<std::ptrdiff_t>(first) * stride, stride, first, rowEnd, 0,
                     map.width);
}

void ResampleFastWindow(const ResampleSource& src, const ResampleMap& map, Tint tint, uint32_t* out, int stride,
                        int rowBegin, int rowEnd, int colBegin, int colEnd) {
  const Stepper step(src, map);
  const int bw = src.width + 2;
  const bool tinted = !(tint == Tint{});
  rowBegin = std::max(0, rowBegin);
  colBegin = std::max(0, colBegin);
  colEnd = std::min(map.width, colEnd);
  if (colEnd <= colBegin) return;
  // A sample reads texels x0 and x0 + 1: it is not zero only when one of them is in the box, and
  // it must stay inside the bordered picture.
  const int64_t loX = std::max(0, src.x0 - 1), hiX = std::min(src.width, src.x1);
  const int64_t loY = std::max(0, src.y0 - 1), hiY = std::min(src.height, src.y1);
#if defined(__SSE2__)
  // Lanes run blue, green, red, alpha from the lowest, the byte order of an ARGB word in memory on
  // x86.
  const __m128i tintv = _mm_set_epi16(tint.a, tint.r, tint.g, tint.b, tint.a, tint.r, tint.g, tint.b);
#endif
  for (int yy = rowBegin; yy < std::min(map.height, rowEnd); ++yy) {
    const Row r = step.At(yy);
    // Output pixel x is o[x - colBegin].
    uint32_t* o = out + static_cast<std::ptrdiff_t>(yy - rowBegin) * stride;
    int64_t first = colBegin, end = colEnd;
    if (loX > hiX || loY > hiY) {
      end = first;
    } else {
      Clip(r.u, r.du, loX, hiX, first, end);
      Clip(r.v, r.dv, loY, hiY, first, end);
    }
    if (end <= first) {
      std::memset(o, 0, sizeof(uint32_t) * static_cast<size_t>(colEnd - colBegin));
      continue;
    }
    // Both sides of the run are cleared, so every word of the window's row is written whatever the
    // buffer held.
    std::memset(o, 0, sizeof(uint32_t) * static_cast<size_t>(first - colBegin));
    std::memset(o + (end - colBegin), 0, sizeof(uint32_t) * static_cast<size_t>(colEnd - end));
    // The integer product equals what the plain loop reaches by adding the step `first` times, so
    // the words agree wherever the run or window begins.
    int32_t u = r.u + static_cast<int32_t>(first) * r.du, v = r.v + static_cast<int32_t>(first) * r.dv;
    int x = static_cast<int>(first);
#if defined(__SSE2__)
    for (; x + 2 <= end; x += 2, u += 2 * r.du, v += 2 * r.dv)
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o + (x - colBegin)),
                       Pair(src.argb, bw, u, v, u + r.du, v + r.dv, tinted, tintv));
#endif
    // Takes the last pixel of an odd run, or the whole run without SSE2.
    for (; x < end; ++x, u += r.du, v += r.dv) o[x - colBegin] = Sample(src.argb, bw, u, v, tinted, tint);
  }
}

}  // namespace app
