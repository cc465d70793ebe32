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
  // In a new tab. The store's market:// link becomes its web page; other than web addresses,
  // nothing is opened (a link must not run script in the page).
  void OpenUrl(const std::string& url) override;
  // A page cannot close its tab: the request is noted in the log and the game goes on.
  void Quit() override;
  bool QuitRequested() const override { return false; }
};

// navigator.vibrate, where the browser has it (phones); silent elsewhere.
class WebHaptics final : public engine::Haptics {
 public:
  void Vibrate(const std::vector<int>& pattern) override;
};

// The page's prefers-reduced-motion media query.
bool BrowserPrefersReducedMotion();

}  // namespace app
#endif
