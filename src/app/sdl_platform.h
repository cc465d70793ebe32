// The phone platform on a desktop: the share text goes to the clipboard, the store page opens as
// a URL in the system's browser, and quitting ends the main loop.
#pragma once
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

}  // namespace app
