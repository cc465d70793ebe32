// The software frame's blend kernels beside SDL's own blit of the same picture over the same
// pixels: an anti-aliased disc (transparent corners, a soft edge, an opaque middle) from an atlas
// page's RGBA32 or a turned page's ARGB8888 onto an ARGB8888 frame, with and without a colour and
// alpha mod. The counter is pixels blended per second (its inverse is the cost of one).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>

#include "app/blit.h"

namespace {

constexpr int Size = 256;

SDL_Surface* Disc(Uint32 format, float alpha) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, Size, Size, 32, format);
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x) {
      const float d = std::hypot(x + 0.5f - Size / 2.0f, y + 0.5f - Size / 2.0f);
      const float cover = std::fmin(1.0f, std::fmax(0.0f, (Size / 2.0f - d) / 3));
      const Uint32 p = SDL_MapRGBA(s->format, static_cast<Uint8>(x), static_cast<Uint8>(y), 200,
                                   static_cast<Uint8>(std::lround(cover * alpha * 255)));
      static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = p;
    }
  return s;
}

app::blit::Picture View(SDL_Surface* s) {
  return {static_cast<uint8_t*>(s->pixels), s->pitch, s->w, s->h, s->format->format == SDL_PIXELFORMAT_ABGR8888};
}

struct Case {
  Uint32 format;
  float alpha;  // of the picture's own pixels
  app::blit::Colour mod;
};
const Case Cases[] = {
    {SDL_PIXELFORMAT_ARGB8888, 1, {255, 255, 255, 255}},  // a turned page's picture, as it is
    {SDL_PIXELFORMAT_ABGR8888, 1, {255, 255, 255, 255}},  // an atlas page's
    {SDL_PIXELFORMAT_ABGR8888, 1, {255, 128, 64, 255}},   // tinted
    {SDL_PIXELFORMAT_ABGR8888, 1, {255, 255, 255, 140}},  // faded
    {SDL_PIXELFORMAT_ARGB8888, 0.5f, {90, 200, 255, 200}},  // translucent, tinted and faded
};

// state.range(0): the case; range(1): 0 SDL's blit, else our kernels (1 plain, 2 SSE2, 3 AVX2).
void BM_BlendDisc(benchmark::State& state) {
  const Case& c = Cases[state.range(0)];
  SDL_Surface* src = Disc(c.format, c.alpha);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, Size, Size, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(dst, nullptr, SDL_MapRGBA(dst->format, 40, 90, 140, 255));
  const int how = static_cast<int>(state.range(1));
  const app::blit::Kernels before = app::blit::Current();
  if (how > 0) {
    const app::blit::Kernels k = how == 1 ? app::blit::Kernels::Plain : how == 2 ? app::blit::Kernels::Sse2 : app::blit::Kernels::Avx2;
    app::blit::Use(k);
    if (app::blit::Current() != k) {
      state.SkipWithError("this CPU lacks these kernels");
      return;
    }
  }
  SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
  SDL_SetSurfaceColorMod(src, c.mod.r, c.mod.g, c.mod.b);
  SDL_SetSurfaceAlphaMod(src, c.mod.a);
  const app::blit::Picture to = View(dst), from = View(src);
  for (auto _ : state) {
    if (how == 0) {
      SDL_Rect r{0, 0, Size, Size};
      SDL_BlitSurface(src, nullptr, dst, &r);
    } else {
      app::blit::Blend(to, 0, 0, from, 0, 0, Size, Size, c.mod);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Size * Size);
  state.SetLabel(how == 0 ? "SDL" : how == 1 ? "plain" : how == 2 ? "SSE2" : "AVX2");
  app::blit::Use(before);
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
}
BENCHMARK(BM_BlendDisc)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2, 3}});

}  // namespace
