// Clipboard and URL opening through SDL.
#include "app/sdl_platform.h"

#include <SDL.h>

#include "engine/context.h"

namespace app {

void SdlPlatform::Share(const std::string& text, const std::string& chooserTitle) {
  if (SDL_SetClipboardText(text.c_str()) != 0)
    engine::Ctx().log.Error(std::string("Share (") + chooserTitle + "): cannot copy to the clipboard: " + SDL_GetError());
  else
    engine::Ctx().log.Info("Share (" + chooserTitle + "): the text is on the clipboard");
}

void SdlPlatform::OpenUrl(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0) engine::Ctx().log.Error("Cannot open " + url + ": " + SDL_GetError());
}

}  // namespace app
