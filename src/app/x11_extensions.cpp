// The X server's extensions through the display SDL opened.
#include "app/x11_extensions.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace app {

bool XServerHasExtension(SDL_Window* window, const char* name) {
#if defined(SDL_VIDEO_DRIVER_X11) && !defined(__EMSCRIPTEN__)
  SDL_SysWMinfo wm;
  // SDL reads this version to know which layout of the struct the caller was built with, so it
  // must be filled in before the query.
  SDL_VERSION(&wm.version);
  // The subsystem is tested before `info.x11`, a union member that holds meaning only for an X11
  // window.
  if (!window || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11 || !wm.info.x11.display) return false;
  int opcode = 0, event = 0, error = 0;
  return XQueryExtension(wm.info.x11.display, name, &opcode, &event, &error) != 0;
#else
  (void)window;
  (void)name;
  return false;
#endif
}

}  // namespace app
