// The browser's share sheet, clipboard and new tabs behind the engine's platform interface.
#ifdef __EMSCRIPTEN__
#include "app/web_platform.h"

#include <emscripten.h>

#include <string_view>

#include "app/sdl_platform.h"
#include "engine/context.h"

// clang-format off
EM_JS(int, corefall_share, (const char* text, const char* title), {
  var t = UTF8ToString(text);
  var data = { title: UTF8ToString(title), text: t };
  if (navigator.share && (!navigator.canShare || navigator.canShare(data))) {
    navigator.share(data).catch(function (e) { console.log("corefall: share closed: " + e.name); });
    // Returned as soon as the sheet is asked for, since share() only gives a promise. A sheet the
    // player closes ends in the catch above and does not fall through to the clipboard.
    return 1;
  }
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(t).then(function () { console.log("corefall: copied to the clipboard"); },
                                          function (e) { console.log("corefall: clipboard refused: " + e.name); });
    // The write may still be refused after this return; the refusal then shows only in the
    // console, and the caller counts the text as handed over.
    return 2;
  }
  return 0;
});

// `pattern` is a byte address in the module's memory, while HEAP32 is indexed in 4-byte ints,
// hence the shift: address 1000 starts at index 250.
EM_JS(void, corefall_vibrate, (const int* pattern, int count), {
  if (!navigator.vibrate) return;
  var p = [];
  for (var i = 0; i < count; ++i) p.push(HEAP32[(pattern >> 2) + i]);
  try { navigator.vibrate(p); } catch (e) { console.log("corefall: vibrate refused: " + e.name); }
});

EM_JS(int, corefall_prefers_reduced_motion, (), {
  return window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches ? 1 : 0;
});

EM_JS(void, corefall_open_tab, (const char* url), {
  window.open(UTF8ToString(url), "_blank", "noopener");
});
// clang-format on

namespace app {

void WebPlatform::Share(const std::string& text, const std::string& chooserTitle) {
  // Only 0 means that nothing could be tried; 1 (sheet) and 2 (clipboard) both pass without a log
  // line.
  if (corefall_share(text.c_str(), chooserTitle.c_str()) == 0)
    engine::Ctx().log.Error("Share: this browser has neither a share sheet nor a clipboard");
}

void WebPlatform::OpenUrl(const std::string& url) {
  // The phone's store link has a web page of its own.
  const std::string target = WebAddressFor(url);
  if (target.empty()) {
    engine::Ctx().log.Error("Refused to open " + url + ": only web addresses are opened");
    return;
  }
  corefall_open_tab(target.c_str());
}

void WebPlatform::Quit() { engine::Ctx().log.Info("Quit asked for; a browser tab stays open"); }

void WebHaptics::Vibrate(const std::vector<int>& pattern) {
  // An empty pattern stops here, so it does not cancel a vibration under way, as an empty list
  // given to navigator.vibrate would.
  if (!pattern.empty()) corefall_vibrate(pattern.data(), static_cast<int>(pattern.size()));
}

bool BrowserPrefersReducedMotion() { return corefall_prefers_reduced_motion() != 0; }

}  // namespace app
#endif
