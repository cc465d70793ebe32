// Command-line options of the game program: a pure parser so that every flag can be tested.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/renderer_choice.h"

namespace app {

struct Options {
  int level = -1;             // --level N: start in level N (-1: the usual first scene)
  std::string scene;          // --scene NAME: start in this scene
  std::optional<uint64_t> seed;  // --seed S: fixed random seed
  int width = 540;            // --windowed WxH
  int height = 960;
  bool windowedSet = false;
  int frames = 0;             // --frames N: quit after N rendered (or headless logic) frames; 0 = run on
  std::string screenshot;     // --screenshot FILE: the last frame as PNG
  bool buildMode = false;     // --build-mode: level authoring
  bool headless = false;      // --headless: no window, logic frames at full speed
  bool autoplay = false;      // --autoplay: the simulator's bot plays the level
  std::string levelsFile;     // --levels FILE: the level file to load instead of the shipped one
  bool software = false;      // --software (or COREFALL_SOFTWARE_RENDERER=1): force the software renderer
  RendererMode renderer = RendererMode::Auto;  // --renderer auto|gl|software (--software sets software)
  bool frameStats = false;    // --frame-stats: print frame timing as one JSON line on exit
  std::string debugState;     // --debug-state NAME: a hidden tester's aid that stages a HUD state
  std::string record;         // --record FILE: write the run's journal to FILE at its end (or at quit)
  std::string replay;         // --replay FILE: play a recorded run's journal
  int speed = 1;
  bool continueRun = false;   // --continue-run: continue a run that did not end without asking              // --speed N: a window replay runs N logic frames for each one of real time
  bool help = false;
  bool version = false;
};

// The window's sides: a window past the largest costs gigabytes of pixel buffers for nothing.
constexpr int MinWindowSide = 64;
constexpr int MaxWindowSide = 8192;

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// The default window shrunk, in its own proportions, to fit the display's usable area (the screen
// less panels and docks); unchanged when it fits or the area is unknown (zero). Never below the
// smallest side.
WindowSize FitWindowToDisplay(WindowSize window, WindowSize usable);

struct ParseResult {
  Options options;
  std::string error;  // empty when the arguments were good
  bool ok() const { return error.empty(); }
};

// Parses the arguments after the program name. Values come as "--flag VALUE" or "--flag=VALUE".
ParseResult ParseOptions(const std::vector<std::string>& args);

std::string UsageText();

}  // namespace app
