// Clipboard and URL opening through SDL.
#include "app/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <string_view>

#include "engine/context.h"

namespace app {

// Passes the game's share, link and vibration requests to SDL and logs what fails. A link is first
// mapped by WebAddressFor, and only a non-empty result reaches the opener held in the object.
// SdlHaptics picks its device once, in the constructor, and later calls do nothing without one.
void SdlPlatform::Share(const std::string& text, const std::string& chooserTitle) {
  if (SDL_SetClipboardText(text.c_str()) != 0)
    engine::Ctx().log.Error(std::string("Share (") + chooserTitle + "): cannot copy to the clipboard: " + SDL_GetError());
  else
    engine::Ctx().log.Info("Share (" + chooserTitle + "): the text is on the clipboard");
}

std::string WebAddressFor(const std::string& url) {
  static constexpr std::string_view Market = "market://details?";
  static constexpr std::string_view StorePage = "https://play.google.com/store/apps/details?";
  if (url.rfind(Market, 0) == 0) return std::string(StorePage) + url.substr(Market.size());
  if (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0) return url;
  return "";
}

SdlPlatform::Opener SdlPlatform::SystemBrowser() {
  return [](const std::string& address, std::string& error) {
    if (SDL_OpenURL(address.c_str()) == 0) return true;
    error = SDL_GetError();
    return false;
  };
}

void SdlPlatform::OpenUrl(const std::string& url) {
  // Nothing on a desktop opens the phone's store link: its web page stands in for it.
  const std::string address = WebAddressFor(url);
  if (address.empty()) {
    engine::Ctx().log.Error("Refused to open " + url + ": only web addresses are opened");
    return;
  }
  std::string error;
  // The opener fills `error` before it returns false, so the message can use it. With an empty
  // opener nothing is opened and nothing is logged.
  if (open_ && !open_(address, error)) engine::Ctx().log.Error("Cannot open " + address + ": " + error);
}

SdlHaptics::SdlHaptics() {
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
    engine::Ctx().log.Info(std::string("No vibration: ") + SDL_GetError());
    return;
  }
  for (int i = 0; i < SDL_NumHaptics() && !haptic_; ++i) {
    SDL_Haptic* h = SDL_HapticOpen(i);
    if (!h) continue;
    // A device is kept only once its rumble is initialised, which SDL_HapticRumblePlay needs;
    // others are closed before the next is tried.
    if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
      haptic_ = h;
    else
      SDL_HapticClose(h);
  }
  if (!haptic_) engine::Ctx().log.Info("No vibration: no device with a rumble");
}

SdlHaptics::~SdlHaptics() {
  if (haptic_) SDL_HapticClose(haptic_);
  SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlHaptics::Vibrate(const std::vector<int>& pattern) {
  if (!haptic_) return;
  int on = 0;
  // Even entries are pulses in milliseconds, odd ones the gaps, which are skipped: {100, 50, 200}
  // gives one rumble of 300 ms. A negative pulse counts as 0.
  for (size_t i = 0; i < pattern.size(); i += 2) on += std::max(0, pattern[i]);
  if (on > 0 && SDL_HapticRumblePlay(haptic_, 0.6f, static_cast<Uint32>(on)) != 0)
    engine::Ctx().log.Info(std::string("Vibration failed: ") + SDL_GetError());
}

}  // namespace app
