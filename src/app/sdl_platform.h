// The phone platform on a desktop: the share text goes to the clipboard, the store page opens
// as its web page in the system's browser, and quitting ends the main loop.
#pragma once
#include <SDL.h>

#include <functional>
#include <string>

#include "engine/services.h"

namespace app {

// What a desktop or a browser opens for an address the game asks for: the phone store's
// "market://details?..." link becomes the store's web page with the same query, web addresses
// stay as they are, and anything else gives "" (not opened: a link must not start a program).
std::string WebAddressFor(const std::string& url);

class SdlPlatform final : public engine::Platform {
 public:
  // Opens a web address in the system's browser; false with a reason when it could not. The
  // default is SDL_OpenURL; a test records the address instead.
  using Opener = std::function<bool(const std::string& address, std::string& error)>;
  static Opener SystemBrowser();

  explicit SdlPlatform(Opener opener = SystemBrowser()) : open_(std::move(opener)) {}
  void Share(const std::string& text, const std::string& chooserTitle) override;
  void OpenUrl(const std::string& url) override;
  void Quit() override { quit_ = true; }
  bool QuitRequested() const override { return quit_; }

 private:
  Opener open_;
  bool quit_ = false;
};

// Vibration through SDL's haptic API on the first device with a rumble (a phone's vibrator, a game
// pad); nothing where there is none. A pattern plays as one rumble as long as its pulses together.
class SdlHaptics final : public engine::Haptics {
 public:
  SdlHaptics();
  ~SdlHaptics() override;
  void Vibrate(const std::vector<int>& pattern) override;
  bool HasDevice() const { return haptic_ != nullptr; }

 private:
  SDL_Haptic* haptic_ = nullptr;
};

}  // namespace app
