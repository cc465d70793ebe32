// The phone platform in a browser page: the share sheet (or the clipboard), the store page in a new
// tab. Browser build only.
#pragma once
#ifdef __EMSCRIPTEN__
#include <memory>

#include "engine/services.h"

namespace app {

class WebPlatform final : public engine::Platform {
 public:
  void Share(const std::string& text, const std::string& chooserTitle) override;
  // Only http and https addresses are opened.
  void OpenUrl(const std::string& url) override;
  // A page cannot close its tab: the request is noted in the log and the game goes on.
  void Quit() override;
  bool QuitRequested() const override { return false; }
};

}  // namespace app
#endif
