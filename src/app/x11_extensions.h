// Asks the X server behind a window which extensions it offers (kept apart: Xlib's macros clash
// with ordinary names).
#pragma once

struct SDL_Window;

namespace app {

// False when the window is not on X11 or the server lacks the extension.
bool XServerHasExtension(SDL_Window* window, const char* name);

}  // namespace app
