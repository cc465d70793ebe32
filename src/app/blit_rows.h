// The blend and fill rows of the software frame's kernels, written once over a small set of
// vector operations (SSE2 or AVX2, whichever the including file is compiled for). Internal to
// blit.cpp and blit_avx2.cpp: each includes it for its own instruction set.
#pragma once
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace app::blit {

using BlendRow = void (*)(uint32_t* d, const uint32_t* s, int n, const uint8_t* mod, bool opaqueOk);
using FillRow = void (*)(uint32_t* d, int n, const uint16_t* premultiplied, uint16_t inverse);

struct RowSet {
  BlendRow blend[2][2] = {};  // [channels swapped][modulated]
  FillRow fill = nullptr;
};

namespace {

// SDL's exact a * b / 255, truncated, for products up to 65535.
inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// One pixel as SDL blends it. Modulated: the source's colour times the colour mod, its alpha
// times the alpha mod, the colour times that alpha, then over the destination, each product
// divided by 255 and truncated. Not modulated, SDL's quicker blends: with the channels in the same
// order, source times alpha plus destination times (255 - alpha), each divided by 256 and
// truncated (the alpha channel's source factor 255); swapped, each colour channel moved towards
// the source by (source - destination) * alpha / 256 rounded down, the alpha made alpha plus
// destination alpha * (255 - alpha) / 256. Opaque pixels are copied, transparent ones skipped.
template <bool Swap, bool Mod>
inline uint32_t BlendPixel(uint32_t d, uint32_t s, const uint8_t* m) {
  uint32_t c0 = s & 0xff, c1 = (s >> 8) & 0xff, c2 = (s >> 16) & 0xff, a = s >> 24;
  if (Swap) {
    const uint32_t t = c0;
    c0 = c2;
    c2 = t;
  }
  if (!Mod) {
    if (a == 0) return d;
    if (a == 255) return c0 | (c1 << 8) | (c2 << 16) | (a << 24);
    const uint32_t inv = 255 - a;
    if (Swap) {
      auto toward = [a](uint32_t from, uint32_t to) {
        return static_cast<uint32_t>(static_cast<int32_t>(from) +
                                     ((static_cast<int32_t>(to) - static_cast<int32_t>(from)) * static_cast<int32_t>(a) >> 8));
      };
      return toward(d & 0xff, c0) | (toward((d >> 8) & 0xff, c1) << 8) | (toward((d >> 16) & 0xff, c2) << 16) |
             ((a + (((d >> 24) * inv) >> 8)) << 24);
    }
    return (((c0 * a) >> 8) + (((d & 0xff) * inv) >> 8)) | ((((c1 * a) >> 8) + ((((d >> 8) & 0xff) * inv) >> 8)) << 8) |
           ((((c2 * a) >> 8) + ((((d >> 16) & 0xff) * inv) >> 8)) << 16) | ((((a * 255) >> 8) + (((d >> 24) * inv) >> 8)) << 24);
  }
  c0 = Div255(c0 * m[0]);
  c1 = Div255(c1 * m[1]);
  c2 = Div255(c2 * m[2]);
  a = Div255(a * m[3]);
  if (a == 0) return d;
  c0 = Div255(c0 * a);
  c1 = Div255(c1 * a);
  c2 = Div255(c2 * a);
  const uint32_t inv = 255 - a;
  c0 += Div255((d & 0xff) * inv);
  c1 += Div255(((d >> 8) & 0xff) * inv);
  c2 += Div255(((d >> 16) & 0xff) * inv);
  a += Div255((d >> 24) * inv);
  return c0 | (c1 << 8) | (c2 << 16) | (a << 24);
}

template <bool Swap, bool Mod>
void BlendRowPlain(uint32_t* d, const uint32_t* s, int n, const uint8_t* m, bool) {
  for (int i = 0; i < n; ++i) d[i] = BlendPixel<Swap, Mod>(d[i], s[i], m);
}

void FillRowPlain(uint32_t* d, int n, const uint16_t* p, uint16_t inv) {
  for (int i = 0; i < n; ++i) {
    const uint32_t q = d[i];
    d[i] = (p[0] + Div255((q & 0xff) * inv)) | ((p[1] + Div255(((q >> 8) & 0xff) * inv)) << 8) |
           ((p[2] + Div255(((q >> 16) & 0xff) * inv)) << 16) | ((p[3] + Div255((q >> 24) * inv)) << 24);
  }
}

#if defined(__SSE2__)
struct Sse2 {
  using R = __m128i;
  static constexpr int N = 4;  // pixels a register holds
  static R Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint32_t* p, R v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static R Zero() { return _mm_setzero_si128(); }
  static R Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
  static R Set16x4(int a, int b, int c, int d) {
    return _mm_set_epi16(static_cast<short>(d), static_cast<short>(c), static_cast<short>(b), static_cast<short>(a),
                         static_cast<short>(d), static_cast<short>(c), static_cast<short>(b), static_cast<short>(a));
  }
  static R And(R a, R b) { return _mm_and_si128(a, b); }
  static R Or(R a, R b) { return _mm_or_si128(a, b); }
  static R Add16(R a, R b) { return _mm_add_epi16(a, b); }
  static R Sub16(R a, R b) { return _mm_sub_epi16(a, b); }
  static R Mul16(R a, R b) { return _mm_mullo_epi16(a, b); }
  static R MulHiSigned16(R a, R b) { return _mm_mulhi_epi16(a, b); }
  static R Equal16(R a, R b) { return _mm_cmpeq_epi16(a, b); }
  static R AndNot(R mask, R v) { return _mm_andnot_si128(mask, v); }
  static R Shl16(R a, int k) { return _mm_slli_epi16(a, k); }
  static R Shr16(R a, int k) { return _mm_srli_epi16(a, k); }
  static R Div255(R x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7); }
  static R Lo(R v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
  static R Hi(R v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
  static R Pack(R lo, R hi) { return _mm_packus_epi16(lo, hi); }
  static R Swap02(R v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xC6), 0xC6); }
  static R Alpha(R v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
  static bool AllEqual32(R a, R b) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xffff; }
};
#endif

#if defined(__AVX2__)
struct Avx2 {
  using R = __m256i;
  static constexpr int N = 8;
  static R Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint32_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static R Zero() { return _mm256_setzero_si256(); }
  static R Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
  static R Set16x4(int a, int b, int c, int d) {
    const short s[4] = {static_cast<short>(a), static_cast<short>(b), static_cast<short>(c), static_cast<short>(d)};
    return _mm256_set_epi16(s[3], s[2], s[1], s[0], s[3], s[2], s[1], s[0], s[3], s[2], s[1], s[0], s[3], s[2], s[1], s[0]);
  }
  static R And(R a, R b) { return _mm256_and_si256(a, b); }
  static R Or(R a, R b) { return _mm256_or_si256(a, b); }
  static R Add16(R a, R b) { return _mm256_add_epi16(a, b); }
  static R Sub16(R a, R b) { return _mm256_sub_epi16(a, b); }
  static R Mul16(R a, R b) { return _mm256_mullo_epi16(a, b); }
  static R MulHiSigned16(R a, R b) { return _mm256_mulhi_epi16(a, b); }
  static R Equal16(R a, R b) { return _mm256_cmpeq_epi16(a, b); }
  static R AndNot(R mask, R v) { return _mm256_andnot_si256(mask, v); }
  static R Shl16(R a, int k) { return _mm256_slli_epi16(a, k); }
  static R Shr16(R a, int k) { return _mm256_srli_epi16(a, k); }
  static R Div255(R x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
  }
  // Unpacking and packing work within each 128-bit half, and Pack undoes Lo and Hi exactly.
  static R Lo(R v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
  static R Hi(R v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
  static R Pack(R lo, R hi) { return _mm256_packus_epi16(lo, hi); }
  static R Swap02(R v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xC6), 0xC6); }
  static R Alpha(R v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF); }
  static bool AllEqual32(R a, R b) { return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1; }
};
#endif

// Whole registers of pixels at a time; a group wholly transparent is skipped, and one wholly
// opaque (with no alpha mod) is written without the blend. The tail goes pixel by pixel.
template <class S, bool Swap, bool Mod>
void BlendRowVector(uint32_t* d, const uint32_t* s, int n, const uint8_t* m, bool opaqueOk) {
  using R = typename S::R;
  const R zero = S::Zero();
  const R alphaBits = S::Set32(0xff000000u);
  const R mod = S::Set16x4(m[0], m[1], m[2], m[3]);
  const R k255 = S::Set16x4(255, 255, 255, 255);
  const R colourLanes = S::Set16x4(0xffff, 0xffff, 0xffff, 0);
  const R alphaLane = S::Set16x4(0, 0, 0, 255);
  auto source = [&](R half) {
    if (Swap) half = S::Swap02(half);
    if (Mod) half = S::Div255(S::Mul16(half, mod));
    return half;
  };
  auto over = [&](R src, R dst) {
    const R a = S::Alpha(src);
    if (!Mod && !Swap) {
      // A factor of 256 where the pixel is opaque (source) or transparent (destination): those
      // SDL copies or leaves as they are.
      const R f = S::Sub16(S::Or(S::And(a, colourLanes), alphaLane), S::Equal16(a, k255));
      const R inv = S::Sub16(S::Sub16(k255, a), S::Equal16(a, S::Zero()));
      return S::Add16(S::Shr16(S::Mul16(src, f), 8), S::Shr16(S::Mul16(dst, inv), 8));
    }
    if (!Mod) {
      // (s - d) * a / 256 rounded down is the high half of (2 (s - d)) * (128 a), signed.
      const R colour = S::Add16(dst, S::MulHiSigned16(S::Shl16(S::Sub16(src, dst), 1), S::Shl16(a, 7)));
      const R alpha = S::Add16(a, S::Shr16(S::Mul16(dst, S::Sub16(k255, a)), 8));
      const R blended = S::Or(S::And(colour, colourLanes), S::AndNot(colourLanes, alpha));
      const R opaque = S::Equal16(a, k255), clear = S::Equal16(a, S::Zero());
      return S::Or(S::And(clear, dst), S::AndNot(clear, S::Or(S::And(opaque, src), S::AndNot(opaque, blended))));
    }
    src = S::Div255(S::Mul16(src, S::Or(S::And(a, colourLanes), alphaLane)));
    return S::Add16(src, S::Div255(S::Mul16(dst, S::Sub16(k255, a))));
  };
  int i = 0;
  for (; i + S::N <= n; i += S::N) {
    const R sp = S::Load(s + i);
    const R a = S::And(sp, alphaBits);
    if (S::AllEqual32(a, zero)) continue;
    if (opaqueOk && S::AllEqual32(a, alphaBits)) {
      if (!Swap && !Mod)
        S::Store(d + i, sp);
      else
        S::Store(d + i, S::Pack(source(S::Lo(sp)), source(S::Hi(sp))));
      continue;
    }
    const R dp = S::Load(d + i);
    S::Store(d + i, S::Pack(over(source(S::Lo(sp)), S::Lo(dp)), over(source(S::Hi(sp)), S::Hi(dp))));
  }
  for (; i < n; ++i) d[i] = BlendPixel<Swap, Mod>(d[i], s[i], m);
}

template <class S>
void FillRowVector(uint32_t* d, int n, const uint16_t* p, uint16_t inv) {
  using R = typename S::R;
  const R colour = S::Set16x4(p[0], p[1], p[2], p[3]);
  const R inverse = S::Set16x4(inv, inv, inv, inv);
  int i = 0;
  for (; i + S::N <= n; i += S::N) {
    const R dp = S::Load(d + i);
    const R lo = S::Add16(colour, S::Div255(S::Mul16(S::Lo(dp), inverse)));
    const R hi = S::Add16(colour, S::Div255(S::Mul16(S::Hi(dp), inverse)));
    S::Store(d + i, S::Pack(lo, hi));
  }
  FillRowPlain(d + i, n - i, p, inv);
}

template <class S>
RowSet VectorRows() {
  RowSet r;
  r.blend[0][0] = BlendRowVector<S, false, false>;
  r.blend[0][1] = BlendRowVector<S, false, true>;
  r.blend[1][0] = BlendRowVector<S, true, false>;
  r.blend[1][1] = BlendRowVector<S, true, true>;
  r.fill = FillRowVector<S>;
  return r;
}

}  // namespace
}  // namespace app::blit
