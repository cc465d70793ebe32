// The phone platform on a desktop: the share text goes to the clipboard, the store page opens as
// a URL in the system's browser, and quitting ends the main loop.
#pragma once
#include <SDL.h>

#include "engine/services.h"

namespace app {

class SdlPlatform final : public engine::Platform {
 public:
  void Share(const std::string& text, const std::string& chooserTitle) override;
  void OpenUrl(const std::string& url) override;
  void Quit() override { quit_ = true; }
  bool QuitRequested() const override { return quit_; }

 private:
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
