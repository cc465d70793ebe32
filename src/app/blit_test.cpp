/*
 * Checks the blend, copy and fill kernels against SDL, which draws the same thing on an identical
 * copy of the frame. Surfaces are filled with seeded noise, wrapped as pictures that share their
 * pixels, drawn on by both sides and compared byte by byte. Blends and blended fills are repeated
 * for each kernel set the CPU has, and the blend results must also match each other exactly. The
 * chosen kernels are global state, so both tests put the best ones back after their loops.
 */
#include "app/blit.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <random>
#include <vector>

namespace app::blit {
namespace {

// Runs of opaque, transparent and mixed pixels (the kernels take shortcuts over whole runs of
// the first two), from a fixed seed.
SDL_Surface* Noise(int w, int h, Uint32 format, uint32_t seed) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    // Stepping by pitch, not by width, since a surface may pad its rows.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < w; ++x) {
      // Blocks of 16 pixels, two AVX2 registers or four SSE2 ones. Row 0 is opaque for x 0 to 15,
      // transparent to 31, mixed to 47, then opaque again; each further row starts one kind later.
      const int run = (x / 16 + y) % 3;
      const uint32_t a = run == 0 ? 255 : run == 1 ? 0 : rng() % 256;
      // The order in which the three colour draws are evaluated is up to the compiler, so exact
      // pixels may differ between builds. The tests compare only surfaces made in the same run.
      row[x] = SDL_MapRGBA(s->format, static_cast<Uint8>(rng()), static_cast<Uint8>(rng()), static_cast<Uint8>(rng()),
                           static_cast<Uint8>(a));
    }
  }
  return s;
}

// Nothing is copied: the picture points into the surface, which must outlive it. Any format not
// listed here is taken as B, G, R, A, so pass only 32-bit formats laid out in one of the two
// orders.
Picture View(SDL_Surface* s) {
  return {static_cast<uint8_t*>(s->pixels), s->pitch, s->w, s->h,
          s->format->format == SDL_PIXELFORMAT_ABGR8888 || s->format->format == SDL_PIXELFORMAT_BGR888};
}

// The largest difference of any channel, alpha included.
int WorstDifference(SDL_Surface* a, SDL_Surface* b) {
  // Both surfaces must have the same size and channel order; each is walked with its own pitch,
  // and row padding is left out.
  int worst = 0;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w * 4; ++x)
      worst = std::max(worst, std::abs(static_cast<uint8_t*>(a->pixels)[y * a->pitch + x] -
                                       static_cast<uint8_t*>(b->pixels)[y * b->pitch + x]));
  return worst;
}

// The caller frees the result.
SDL_Surface* Copy(SDL_Surface* s) { return SDL_ConvertSurface(s, s->format, 0); }

// Plain comes first and is present on every CPU, so its result is the one the vector kernels are
// compared with.
const Kernels AllKernels[] = {Kernels::Plain, Kernels::Sse2, Kernels::Avx2};

// SDL's own blit is the reference. Its modulated blend divides each product by 255 and
// truncates, as the kernels do: the same pixels. Its plain blend (no mod) shifts by 8 instead of
// dividing by 255, so there the two may differ by one step.
TEST(Blit, BlendsAsSdlsOwnBlitDoes) {
  struct Case {
    const char* name;
    Uint32 from, to;
    Colour mod;
    SDL_Rect part;  // of the source, drawn at (dx, dy)
    int dx, dy;
    int tolerance;
  };
  // An empty mod is all 255, the unmodulated blend. Each rectangle fits both 64 x 24 surfaces, as
  // the kernels don't clip. Widths such as 61 and 33 leave a tail after the last whole register,
  // and the sliver, 3 wide, is nothing but tail.
  const Case cases[] = {
      {"as it is", SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, {}, {0, 0, 61, 23}, 0, 0, 1},
      {"channels swapped", SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888, {}, {3, 2, 50, 20}, 7, 1, 1},
      {"into an RGBA frame", SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888, {}, {0, 0, 64, 24}, 0, 0, 1},
      {"colour mod", SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888, {250, 128, 3, 255}, {1, 1, 59, 21}, 2, 2, 0},
      {"alpha mod", SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, {255, 255, 255, 77}, {0, 0, 64, 24}, 0, 0, 0},
      {"both, swapped", SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888, {17, 200, 90, 160}, {5, 0, 33, 24}, 30, 0, 0},
      {"into a frame without alpha", SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_RGB888, {200, 255, 100, 230}, {0, 0, 64, 24}, 0, 0, 0},
      {"a sliver", SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888, {255, 255, 255, 254}, {9, 4, 3, 2}, 60, 21, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_Surface* src = Noise(64, 24, c.from, 1);
    SDL_Surface* frame = Noise(64, 24, c.to, 2);
    if (c.to == SDL_PIXELFORMAT_RGB888) SDL_FillRect(frame, nullptr, SDL_MapRGB(frame->format, 90, 40, 200));
    SDL_Surface* sdl = Copy(frame);
    // These settings steer SDL alone; the kernels see only the pixels through View and get the mod
    // as an argument.
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceColorMod(src, c.mod.r, c.mod.g, c.mod.b);
    SDL_SetSurfaceAlphaMod(src, c.mod.a);
    // SDL writes the clipped rectangle back into `at`, so Blend below takes its position from the
    // case instead.
    SDL_Rect from = c.part, at{c.dx, c.dy, c.part.w, c.part.h};
    ASSERT_EQ(SDL_BlitSurface(src, &from, sdl, &at), 0) << SDL_GetError();
    SDL_Surface* first = nullptr;
    for (Kernels k : AllKernels) {
      Use(k);
      if (Current() != k) continue;  // not on this CPU
      SCOPED_TRACE(static_cast<int>(k));
      // A fresh copy for each kernel set, because Blend changes the frame in place.
      SDL_Surface* ours = Copy(frame);
      Blend(View(ours), c.dx, c.dy, View(src), c.part.x, c.part.y, c.part.w, c.part.h, c.mod);
      if (c.to == SDL_PIXELFORMAT_RGB888)  // SDL leaves the unused byte alone
        for (int y = 0; y < ours->h; ++y)
          for (int x = 0; x < ours->w; ++x) static_cast<uint8_t*>(ours->pixels)[y * ours->pitch + x * 4 + 3] = static_cast<uint8_t*>(sdl->pixels)[y * sdl->pitch + x * 4 + 3];
      EXPECT_LE(WorstDifference(ours, sdl), c.tolerance);
      // Every path gives the same pixels.
      if (first)
        EXPECT_EQ(WorstDifference(ours, first), 0);
      else
        first = Copy(ours);
      SDL_FreeSurface(ours);
    }
    // Without this a case in which no kernel set ran would pass with nothing compared.
    ASSERT_NE(first, nullptr);
    SDL_FreeSurface(first);
    SDL_FreeSurface(sdl);
    SDL_FreeSurface(frame);
    SDL_FreeSurface(src);
  }
  Use(Best());
}

// Rectangles blended as SDL's software renderer fills them, and plain copies and fills.
TEST(Blit, FillsAndCopiesAsSdlDoes) {
  for (Kernels k : AllKernels) {
    Use(k);
    if (Current() != k) continue;
    SCOPED_TRACE(static_cast<int>(k));
    // Alpha 255 takes the direct write, the other two the blended rows. At alpha 3 the green of
    // 255 is premultiplied to just 3.
    for (const Colour c : {Colour{200, 30, 90, 255}, Colour{200, 30, 90, 128}, Colour{0, 255, 10, 3}}) {
      SDL_Surface* frame = Noise(40, 9, SDL_PIXELFORMAT_ARGB8888, 3);
      SDL_Surface* sdl = Copy(frame);
      SDL_Renderer* r = SDL_CreateSoftwareRenderer(sdl);
      ASSERT_NE(r, nullptr);
      SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
      // 29 pixels are seven SSE2 registers and one over, or three AVX2 registers and five over, so
      // the tail runs too.
      const SDL_Rect rect{3, 1, 29, 7};
      SDL_RenderFillRect(r, &rect);
      // The renderer queues its commands; the surface holds the fill for certain only after the
      // flush.
      SDL_RenderFlush(r);
      Fill(View(frame), rect.x, rect.y, rect.w, rect.h, c, true);
      EXPECT_EQ(WorstDifference(frame, sdl), 0) << int{c.a};
      // The renderer draws into the surface, so it goes first.
      SDL_DestroyRenderer(r);
      SDL_FreeSurface(sdl);
      SDL_FreeSurface(frame);
    }
  }
  // Copies and unblended fills don't use the chosen rows, so one pass covers them.
  Use(Best());
  SDL_Surface* argb = Noise(20, 5, SDL_PIXELFORMAT_ARGB8888, 4);
  SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormat(0, 20, 5, 32, SDL_PIXELFORMAT_ABGR8888);
  SDL_Surface* sdl = Copy(rgba);
  // Otherwise SDL would blend by the noise's alpha instead of copying it.
  SDL_SetSurfaceBlendMode(argb, SDL_BLENDMODE_NONE);
  SDL_BlitSurface(argb, nullptr, sdl, nullptr);
  blit::Copy(View(rgba), 0, 0, View(argb), 0, 0, 20, 5);
  EXPECT_EQ(WorstDifference(rgba, sdl), 0) << "a copy puts the channels in the frame's order";
  Fill(View(rgba), 0, 0, 20, 5, {1, 2, 3, 4}, false);
  // Alpha 4 must arrive as given, neither blended nor multiplied into the colour.
  EXPECT_EQ(static_cast<uint32_t*>(rgba->pixels)[7], SDL_MapRGBA(rgba->format, 1, 2, 3, 4));
  SDL_FreeSurface(sdl);
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(argb);
}

}  // namespace
}  // namespace app::blit
