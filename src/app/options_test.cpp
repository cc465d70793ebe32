// Tests of the command-line parser: tables of good and bad argument lists.
#include "app/options.h"

#include <gtest/gtest.h>

#include <functional>

namespace app {
namespace {

using Args = std::vector<std::string>;

// Checks the parser and the window fitting without opening a window or reading a file. Most cases
// sit in tables: good argument lists carry a predicate on the resulting options, bad ones need
// only fail with a one-line message, and window sizes carry the expected result. Each loop names
// the failing case in its message, so a new case is usually just a new row. This first test pins
// the defaults that an empty argument list must leave in place.
TEST(Options, DefaultsWithNoArguments) {
  const ParseResult r = ParseOptions({});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.options.level, -1);
  EXPECT_EQ(r.options.width, 540);
  EXPECT_EQ(r.options.height, 960);
  EXPECT_FALSE(r.options.seed.has_value());
  EXPECT_EQ(r.options.frames, 0);
  EXPECT_FALSE(r.options.headless);
}

TEST(Options, GoodArgumentLists) {
  struct Case {
    Args args;
    // A predicate lets each row look at just the fields its arguments should change, whatever
    // their types.
    std::function<bool(const Options&)> check;
  };
  // The seed rows cover both ends of the 64-bit range. Since seed is an optional, comparing it
  // with 0 is true only when a value is held, so "--seed=0" also proves that zero differs from no
  // seed. The --software rows put the flag both before and after --renderer to show that order
  // does not matter.
  const std::vector<Case> cases = {
      {{"--level", "12"}, [](const Options& o) { return o.level == 12; }},
      {{"--level=0"}, [](const Options& o) { return o.level == 0; }},
      {{"--scene", "settings"}, [](const Options& o) { return o.scene == "settings"; }},
      {{"--seed", "18446744073709551615"}, [](const Options& o) { return o.seed == 18446744073709551615ull; }},
      {{"--seed=0"}, [](const Options& o) { return o.seed == 0u; }},
      {{"--windowed", "1080x1920"},
       [](const Options& o) { return o.width == 1080 && o.height == 1920 && o.windowedSet; }},
      {{"--windowed=8192x64"}, [](const Options& o) { return o.width == 8192 && o.height == 64; }},
      {{"--frames", "120", "--screenshot", "/tmp/a.png"},
       [](const Options& o) { return o.frames == 120 && o.screenshot == "/tmp/a.png"; }},
      {{"--build-mode", "--software"},
       [](const Options& o) { return o.buildMode && o.software && o.renderer == RendererMode::Software; }},
      {{}, [](const Options& o) { return o.renderer == RendererMode::Auto && !o.software; }},
      {{"--renderer", "gl"}, [](const Options& o) { return o.renderer == RendererMode::Gl; }},
      {{"--renderer=software"}, [](const Options& o) { return o.renderer == RendererMode::Software; }},
      {{"--renderer", "auto", "--software"}, [](const Options& o) { return o.renderer == RendererMode::Software; }},
      {{"--software", "--renderer", "software"}, [](const Options& o) { return o.renderer == RendererMode::Software; }},
      {{"--autoplay", "--level", "4"}, [](const Options& o) { return o.autoplay && o.level == 4; }},
      {{"--headless", "--frames", "5"}, [](const Options& o) { return o.headless && o.frames == 5; }},
      {{"--levels", "data/levels.xml"}, [](const Options& o) { return o.levelsFile == "data/levels.xml"; }},
      {{"--frame-stats", "--frames", "1200"}, [](const Options& o) { return o.frameStats && o.frames == 1200; }},
      {{"--debug-state", "won"}, [](const Options& o) { return o.debugState == "won"; }},
      {{"--help"}, [](const Options& o) { return o.help; }},
      {{"-h"}, [](const Options& o) { return o.help; }},
      {{"--version"}, [](const Options& o) { return o.version; }},
      // The last of a repeated flag wins.
      {{"--level", "1", "--level", "3"}, [](const Options& o) { return o.level == 3; }},
  };
  for (const Case& c : cases) {
    const ParseResult r = ParseOptions(c.args);
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed
    // argument list tells which row failed.
    EXPECT_TRUE(r.ok()) << testing::PrintToString(c.args) << ": " << r.error;
    EXPECT_TRUE(c.check(r.options)) << testing::PrintToString(c.args);
  }
}

TEST(Options, BadArgumentListsGiveOneLineErrors) {
  // Rows sit just outside the limits where there is one: 63 and 8193 for a window side, 0 for
  // frames, -1 for a level. The long seed does not fit in 64 bits, and "GL" shows that renderer
  // names are case-sensitive.
  const std::vector<Args> cases = {
      {"--bogus"},
      {"level"},
      {"--level"},
      {"--level", "x"},
      {"--level", "-1"},
      {"--level", "3abc"},
      {"--level="},
      {"--seed", "-5"},
      {"--seed", "1.5"},
      {"--seed", "99999999999999999999999"},
      {"--windowed", "1080"},
      {"--windowed", "0x100"},
      {"--windowed", "100x"},
      {"--windowed", "100x100x3"},
      {"--windowed", "8193x1000"},
      {"--windowed", "1000x8193"},
      {"--windowed", "16384x16384"},
      {"--windowed", "63x100"},
      {"--frames", "0"},
      {"--frames", "ten"},
      {"--screenshot"},
      {"--scene", ""},
      {"--headless=yes"},
      {"--frame-stats=1"},
      {"--debug-state"},
      {"--headless", "--screenshot", "a.png"},
      {"--renderer"},
      {"--renderer", "GL"},
      {"--renderer", "vulkan"},
      {"--software", "--renderer", "gl"},
  };
  for (const Args& args : cases) {
    const ParseResult r = ParseOptions(args);
    EXPECT_FALSE(r.ok()) << testing::PrintToString(args);
    // The message must stay on one line even where it quotes the user's value or adds the size
    // range.
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
  }
}

// The expected text spells out 64 and 8192, so changing MinWindowSide or MaxWindowSide means
// changing this string too.
TEST(Options, AWindowTooLargeIsRefusedNamingTheRange) {
  const ParseResult r = ParseOptions({"--windowed", "16384x16384"});
  EXPECT_EQ(r.error, "bad value '16384x16384' for --windowed (WxH, each side 64 to 8192)");
}

TEST(Options, TheDefaultWindowShrinksInItsProportionsToTheDisplay) {
  struct Case {
    WindowSize window, usable, expected;
  };
  // Expected sides are rounded down: for 400x2000 the scale is 400/540, about 0.741, and 960 times
  // that is 711.1, giving 711. In the last row both scaled sides, 22 and 40, are raised to 64.
  const std::vector<Case> cases = {
      {{540, 960}, {1920, 1050}, {540, 960}},  // fits
      {{540, 960}, {540, 960}, {540, 960}},    // exactly
      {{540, 960}, {1366, 740}, {416, 740}},   // a laptop: the height decides
      {{540, 960}, {400, 2000}, {400, 711}},   // a narrow display: the width decides
      {{540, 960}, {0, 0}, {540, 960}},        // the display is not known
      {{540, 960}, {50, 40}, {64, 64}},        // never below the smallest side
  };
  for (const Case& c : cases) {
    const WindowSize got = FitWindowToDisplay(c.window, c.usable);
    // The defaulted comparison checks both sides at once; the message prints the area and the
    // result as WxH.
    EXPECT_EQ(got, c.expected) << c.usable.width << "x" << c.usable.height << " gave " << got.width << "x"
                               << got.height;
  }
}

}  // namespace
}  // namespace app
