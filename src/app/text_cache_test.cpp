// Text textures: a CR LF line end breaks the line once and draws no glyph for the CR.
#include "app/text_cache.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/context.h"

namespace app {
namespace {

// Renders the same lines with LF and with CR LF ends on a software renderer and compares texture
// sizes, which would differ if the CR drew a glyph or broke the line again. It also covers a CR
// inside a line and a text that is nothing but a CR.
TEST(TextCache, CrLfLineEndsDrawAsPlainLineBreaks) {
  engine::ScopedTestContext ctx;
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(sdl, nullptr);
  {
    // The inner block ends the cache before the renderer, because its destructor still destroys
    // textures.
    TextCache texts(sdl);
    const auto* lf = texts.Get("1. ana....5400\n2. bo.....3100\n", 30, false, 0, engine::TextAlign::Left);
    const auto* crlf = texts.Get("1. ana....5400\r\n2. bo.....3100\r\n", 30, false, 0, engine::TextAlign::Left);
    const auto* plain = texts.Get("ab", 30, false);
    const auto* cr = texts.Get("a\rb", 30, false);
    ASSERT_TRUE(lf && crlf && plain && cr);
    EXPECT_EQ(crlf->w, lf->w);
    EXPECT_EQ(crlf->h, lf->h);
    EXPECT_EQ(cr->w, plain->w);
    EXPECT_EQ(texts.Get("\r", 30, false), nullptr);
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
  SDL_Quit();
}

}  // namespace
}  // namespace app
