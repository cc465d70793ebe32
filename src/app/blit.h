// The software frame's pixel kernels: straight-alpha blends with colour and alpha modulation,
// plain copies and fills on 32-bit pictures, in SIMD where the CPU has it.
#pragma once
#include <cstdint>

namespace app::blit {

// A 32-bit picture in memory: `rgba` when each pixel's bytes are R, G, B, A in memory (SDL's
// RGBA32 and XBGR8888), else B, G, R, A (ARGB8888 and XRGB8888 on a little-endian CPU).
struct Picture {
  uint8_t* pixels = nullptr;
  int pitch = 0;  // bytes from one row to the next
  int width = 0, height = 0;
  bool rgba = false;
  uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(pixels + static_cast<intptr_t>(y) * pitch); }
};

struct Colour {
  uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Which code runs the kernels. Every one gives the same pixels.
enum class Kernels { Plain, Sse2, Avx2 };
Kernels Best();  // the fastest this CPU has
Kernels Current();
void Use(Kernels k);  // for tests and benchmarks; one this CPU lacks falls back to the best it has

// The kernels take rectangles already clipped to both pictures.
// `src`'s w x h pixels at (sx, sy), their colour and alpha multiplied by `mod`, blended over `dst`
// at (dx, dy) with their straight alpha, rounded as SDL's own blitters round theirs on x86: the
// modulated blend divides each product by 255 and truncates; the plain ones divide by 256 (the
// formulas are in blit_rows.h). So the pixels are SDL's, but where its packed arithmetic carries a
// bit from one channel into the next: one step apart there.
void Blend(const Picture& dst, int dx, int dy, const Picture& src, int sx, int sy, int w, int h, Colour mod);
// The same pixels written over `dst`'s (no blending), their channels put in `dst`'s order.
void Copy(const Picture& dst, int dx, int dy, const Picture& src, int sx, int sy, int w, int h);
// `c` blended over w x h pixels of `dst` at (x, y), rounded as SDL's blended rectangle fill; or
// written over them (`blend` false, alpha as given).
void Fill(const Picture& dst, int x, int y, int w, int h, Colour c, bool blend);

}  // namespace app::blit
