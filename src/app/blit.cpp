// The software frame's pixel kernels: the plain rows, the SSE2 ones, and the choice between them
// and the AVX2 ones (blit_avx2.cpp) at run time.
#include "app/blit.h"

#include <algorithm>
#include <cstring>

#include "app/blit_rows.h"

namespace app::blit {

#if defined(COREFALL_BLIT_AVX2)
RowSet Avx2Rows();  // blit_avx2.cpp, compiled for AVX2
#endif

namespace {

RowSet PlainRows() {
  RowSet r;
  r.blend[0][0] = BlendRowPlain<false, false>;
  r.blend[0][1] = BlendRowPlain<false, true>;
  r.blend[1][0] = BlendRowPlain<true, false>;
  r.blend[1][1] = BlendRowPlain<true, true>;
  r.fill = FillRowPlain;
  return r;
}

// Sse2 is settled at compile time; Avx2 needs both its build flag and a CPU that reports the
// feature at run time.
bool Has(Kernels k) {
  switch (k) {
    case Kernels::Plain:
      return true;
    case Kernels::Sse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case Kernels::Avx2:
#if defined(COREFALL_BLIT_AVX2)
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

RowSet RowsOf(Kernels k) {
  switch (k) {
#if defined(COREFALL_BLIT_AVX2)
    case Kernels::Avx2:
      return Avx2Rows();
#endif
#if defined(__SSE2__)
    case Kernels::Sse2:
      return VectorRows<Sse2>();
#endif
    default:
      return PlainRows();
  }
}

struct Chosen {
  Kernels kernels;
  RowSet rows;
};

// Set up on the first call, with the best kernels. Use later overwrites it without a lock, so
// kernels may be switched only while no other thread draws.
Chosen& Active() {
  static Chosen chosen{Best(), RowsOf(Best())};
  return chosen;
}

}  // namespace

Kernels Best() {
  if (Has(Kernels::Avx2)) return Kernels::Avx2;
  if (Has(Kernels::Sse2)) return Kernels::Sse2;
  return Kernels::Plain;
}

Kernels Current() { return Active().kernels; }

void Use(Kernels k) {
  // Replaced before it is stored, so Current names the kernels that really run and a caller can
  // detect the fallback.
  if (!Has(k)) k = Best();
  Active() = {k, RowsOf(k)};
}

void Blend(const Picture& dst, int dx, int dy, const Picture& src, int sx, int sy, int w, int h, Colour mod) {
  if (w <= 0 || h <= 0 || mod.a == 0) return;
  const bool swap = src.rgba != dst.rgba;
  // The mod in the destination's channel order, as the source is once swapped.
  const uint8_t m[4] = {dst.rgba ? mod.r : mod.b, mod.g, dst.rgba ? mod.b : mod.r, mod.a};
  // The AND of the four bytes is 255 only if each of them is: a single 254 makes it 254, which
  // selects the modulated row.
  const bool modulated = (mod.r & mod.g & mod.b & mod.a) != 255;
  const BlendRow row = Active().rows.blend[swap][modulated];
  // An alpha mod below 255 makes opaque source pixels translucent, so the rows may write them
  // unblended only when it is 255.
  for (int y = 0; y < h; ++y) row(dst.Row(dy + y) + dx, src.Row(sy + y) + sx, w, m, mod.a == 255);
}

void Copy(const Picture& dst, int dx, int dy, const Picture& src, int sx, int sy, int w, int h) {
  // Needed before the memcpy, where a negative width would turn into a huge size_t.
  if (w <= 0 || h <= 0) return;
  for (int y = 0; y < h; ++y) {
    uint32_t* d = dst.Row(dy + y) + dx;
    const uint32_t* s = src.Row(sy + y) + sx;
    if (src.rgba == dst.rgba) {
      std::memcpy(d, s, static_cast<size_t>(w) * 4);
    } else {
      for (int i = 0; i < w; ++i) {
        const uint32_t p = s[i];
        // Green and alpha stay, the outer two colours trade places: 0x11223344 becomes 0x11443322.
        d[i] = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
      }
    }
  }
}

void Fill(const Picture& dst, int x, int y, int w, int h, Colour c, bool blend) {
  if (w <= 0 || h <= 0 || (blend && c.a == 0)) return;
  const uint8_t c0 = dst.rgba ? c.r : c.b, c2 = dst.rgba ? c.b : c.r;
  // At alpha 255 nothing of the destination would remain, so a blend is the same as a plain write.
  if (!blend || c.a == 255) {
    const uint32_t v = c0 | (uint32_t{c.g} << 8) | (uint32_t{c2} << 16) | (uint32_t{c.a} << 24);
    for (int j = 0; j < h; ++j) std::fill_n(dst.Row(y + j) + x, w, v);
    return;
  }
  // The colour's share is the same for each pixel, so it is worked out once. Green 30 at alpha 128
  // gives 3840 / 255 = 15; over a destination green of 200 the row adds 200 * 127 / 255 = 99,
  // making 114. The two shares can't sum past 255, so no channel carries into the next.
  const uint16_t p[4] = {static_cast<uint16_t>(Div255(uint32_t{c0} * c.a)), static_cast<uint16_t>(Div255(uint32_t{c.g} * c.a)),
                         static_cast<uint16_t>(Div255(uint32_t{c2} * c.a)), c.a};
  const FillRow row = Active().rows.fill;
  for (int j = 0; j < h; ++j) row(dst.Row(y + j) + x, w, p, static_cast<uint16_t>(255 - c.a));
}

}  // namespace app::blit
