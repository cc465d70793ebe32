// The renderer's choice as a table: what was asked, the environment, the video driver and the X
// server's direct-rendering extensions.
#include "app/renderer_choice.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Each row is one call of ChooseRenderer, which needs no window or X server, so machines that are
// not at hand can be described by plain values.
TEST(RendererChoice, PicksFromWhatTheMachineSays) {
  using M = RendererMode;
  using K = RendererKind;
  struct Case {
    const char* what;
    // Filled by position: asked, softwareEnv, libglAlwaysSoftware, videoDriver, xDri3, xDri2.
    // Swapping two of the strings still compiles but tests another case.
    RendererInputs in;
    bool preferSoftware;  // what auto does where GL is drawn in software
    K kind;
    // Checked apart from kind because the two can differ: GL asked for on Xvfb gives Gl with true,
    // while the environment's "1" under DRI3 gives Software with false.
    bool glIsSoftware;
    // A fragment is enough, so a row pins down which rule decided without fixing the whole
    // wording.
    const char* reasonHas;
  };
  // Some rows set preferSoftware against the expected result to show that it has no say there: the
  // dummy driver gives Software with false, and DRI3 gives Gl with true.
  const std::vector<Case> cases = {
      {"X server with DRI3", {M::Auto, "", "", "x11", true, false}, true, K::Gl, false, "DRI3"},
      {"X server with DRI2 only", {M::Auto, "", "", "x11", false, true}, true, K::Gl, false, "DRI2"},
      {"X server without either (Xvfb)", {M::Auto, "", "", "x11", false, false}, true, K::Software, true,
       "neither DRI3 nor DRI2"},
      {"the same while auto keeps GL", {M::Auto, "", "", "x11", false, false}, false, K::Gl, true,
       "drawn in software: the X server offers neither"},
      {"Mesa told to draw in software", {M::Auto, "", "true", "x11", true, true}, true, K::Software, true,
       "LIBGL_ALWAYS_SOFTWARE"},
      {"Mesa told not to", {M::Auto, "", "0", "x11", true, false}, true, K::Gl, false, "DRI3"},
      {"an unknown word is no", {M::Auto, "", "maybe", "wayland", false, false}, true, K::Gl, false, "wayland"},
      {"Wayland keeps GL", {M::Auto, "", "", "wayland", false, false}, true, K::Gl, false, "wayland"},
      {"KMS keeps GL", {M::Auto, "", "", "KMSDRM", false, false}, true, K::Gl, false, "KMSDRM"},
      {"the browser keeps GL", {M::Auto, "", "", "emscripten", false, false}, true, K::Gl, false, "emscripten"},
      {"the dummy driver has no GL", {M::Auto, "", "", "dummy", false, false}, false, K::Software, true, "dummy"},
      {"the environment asks for software", {M::Auto, "1", "", "x11", true, false}, false, K::Software, false,
       "COREFALL_SOFTWARE_RENDERER"},
      {"the environment's 0 is no", {M::Auto, "0", "", "x11", true, false}, false, K::Gl, false, "DRI3"},
      {"software asked for", {M::Software, "", "", "x11", true, true}, false, K::Software, false, "asked for"},
      {"GL asked for on Xvfb", {M::Gl, "", "", "x11", false, false}, true, K::Gl, true, "neither DRI3"},
      {"GL asked for beats the environment", {M::Gl, "1", "", "x11", true, false}, true, K::Gl, false, "asked for"},
  };
  for (const Case& c : cases) {
    const RendererChoice got = ChooseRenderer(c.in, c.preferSoftware);
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and c.what names the
    // row that failed.
    EXPECT_EQ(got.kind, c.kind) << c.what;
    EXPECT_EQ(got.glIsSoftware, c.glIsSoftware) << c.what;
    // find returns npos when the fragment is absent; the message then prints the reason actually
    // given.
    EXPECT_NE(got.reason.find(c.reasonHas), std::string::npos) << c.what << ": " << got.reason;
  }
}

}  // namespace
}  // namespace app
