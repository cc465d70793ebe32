// The floor the page's first game frame is measured against (make web-test): the same page and
// canvas, SDL's window and renderer made as the game makes them, and one cleared frame, with none
// of the game. What the game takes beyond this is its own start.
#include <SDL.h>
#include <emscripten.h>

namespace {

void Failed(const char* what) {
  EM_ASM({
    if (typeof window.corefallFailed === "function") window.corefallFailed(UTF8ToString($0));
  }, what);
}

}  // namespace

int main() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    Failed(SDL_GetError());
    return 1;
  }
  // The game's window: its size from the page's CSS, made for WebGL at once, with no depth buffer.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_Window* window = SDL_CreateWindow("corefall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 3, 5,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (!renderer) {
    Failed(SDL_GetError());
    return 1;
  }
  // The page's own background colour.
  SDL_SetRenderDrawColor(renderer, 0x0b, 0x16, 0x26, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  EM_ASM({
    if (typeof window.corefallReady === "function") window.corefallReady();
  });
  return 0;
}
