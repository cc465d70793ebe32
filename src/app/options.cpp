// Command-line option parsing for the game program.
#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>

namespace app {

namespace {

// Turns the command line into options or one error message. ParseOptions walks the arguments once
// and looks each flag up in two tables: switches, which point at a bool to set, and valued flags,
// whose setter checks and stores the text. Integers with a range go through ParseInt, which needs
// the whole text to be one number within inclusive bounds and may write its output even when it
// fails. Rules between flags run after the walk, so flag order does not affect them.
bool ParseInt(const std::string& text, long long lo, long long hi, long long& out) {
  if (text.empty()) return false;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, out);
  return ec == std::errc() && ptr == end && out >= lo && out <= hi;
}

// Splits at the first x: "0x100" reads as width 0 and is refused, and "100x100x3" leaves "100x3",
// which ParseInt rejects. Both sides are parsed before either is stored, so a bad size leaves w
// and h unchanged.
bool ParseSize(const std::string& text, int& w, int& h) {
  const auto x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  long long a = 0, b = 0;
  if (!ParseInt(text.substr(0, x), MinWindowSide, MaxWindowSide, a) ||
      !ParseInt(text.substr(x + 1), MinWindowSide, MaxWindowSide, b))
    return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}

}  // namespace

WindowSize FitWindowToDisplay(WindowSize window, WindowSize usable) {
  if (usable.width <= 0 || usable.height <= 0) return window;
  if (window.width <= usable.width && window.height <= usable.height) return window;
  // The tighter side sets one scale for both: 540x960 in 1366x740 has ratios of about 2.53 and
  // 0.77, so 0.77 is used and gives 416x740.
  const double scale = std::min(static_cast<double>(usable.width) / window.width,
                                static_cast<double>(usable.height) / window.height);
  // The cast drops the fraction, then each side is raised to the minimum separately, so a tiny
  // area can be exceeded and the proportions lost: 50x40 gives 64x64.
  return {std::max(MinWindowSide, static_cast<int>(window.width * scale)),
          std::max(MinWindowSide, static_cast<int>(window.height * scale))};
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  // The tables below hold references and pointers into r, so they must not outlive this call.
  Options& o = r.options;
  using Setter = std::function<bool(const std::string&)>;
  // Flags that take a value, with the check of that value.
  const std::map<std::string, Setter> valued = {
      {"--level", [&](const std::string& v) {
         long long n = 0;
         // Refusing negatives keeps -1 free to mean that no level was given, which the --replay
         // check relies on.
         if (!ParseInt(v, 0, 1'000'000, n)) return false;
         o.level = static_cast<int>(n);
         return true;
       }},
      {"--scene", [&](const std::string& v) {
         o.scene = v;
         // An empty value is refused because the checks after the loop take an empty string as an
         // option not given.
         return !v.empty();
       }},
      {"--seed", [&](const std::string& v) {
         if (v.empty() || v[0] == '-') return false;
         uint64_t s = 0;
         auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
         if (ec != std::errc() || ptr != v.data() + v.size()) return false;
         o.seed = s;
         return true;
       }},
      {"--windowed", [&](const std::string& v) {
         o.windowedSet = true;
         return ParseSize(v, o.width, o.height);
       }},
      {"--frames", [&](const std::string& v) {
         long long n = 0;
         if (!ParseInt(v, 1, 1'000'000'000, n)) return false;
         o.frames = static_cast<int>(n);
         return true;
       }},
      {"--screenshot", [&](const std::string& v) {
         o.screenshot = v;
         return !v.empty();
       }},
      {"--debug-state", [&](const std::string& v) {
         o.debugState = v;
         return !v.empty();
       }},
      {"--levels", [&](const std::string& v) {
         o.levelsFile = v;
         return !v.empty();
       }},
      {"--record", [&](const std::string& v) {
         o.record = v;
         return !v.empty();
       }},
      {"--replay", [&](const std::string& v) {
         o.replay = v;
         return !v.empty();
       }},
      {"--renderer", [&](const std::string& v) {
         return ParseRendererMode(v, o.renderer);
       }},
      {"--speed", [&](const std::string& v) {
         long long n = 0;
         if (!ParseInt(v, 1, 1000, n)) return false;
         o.speed = static_cast<int>(n);
         return true;
       }},
  };
  const std::map<std::string, bool*> switches = {
      {"--build-mode", &o.buildMode}, {"--headless", &o.headless}, {"--software", &o.software},
      {"--autoplay", &o.autoplay},
      {"--frame-stats", &o.frameStats}, {"--continue-run", &o.continueRun},
      {"--help", &o.help},           {"-h", &o.help},              {"--version", &o.version},
  };

  for (size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::optional<std::string> value;
    // Only flags with two dashes split, at the first '=': "--levels=a=b" has the value "a=b".
    // "--level=" has an empty value rather than none, so it fails its check instead of taking the
    // next argument.
    if (const auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
    }
    if (auto s = switches.find(flag); s != switches.end()) {
      if (value) {
        r.error = "option " + flag + " takes no value";
        return r;
      }
      *s->second = true;
      continue;
    }
    auto v = valued.find(flag);
    if (v == valued.end()) {
      r.error = "unknown option '" + args[i] + "' (try --help)";
      return r;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        r.error = "option " + flag + " needs a value";
        return r;
      }
      // The next argument is taken whatever it looks like, so "--level -1" reports a bad value.
      // Advancing i keeps it from being read again as a flag.
      value = args[++i];
    }
    if (!v->second(*value)) {
      r.error = "bad value '" + *value + "' for " + flag;
      if (flag == "--windowed")
        r.error += " (WxH, each side " + std::to_string(MinWindowSide) + " to " + std::to_string(MaxWindowSide) + ")";
      return r;
    }
  }
  // Waiting until the loop ends makes "--software --renderer gl" fail in either order, while auto
  // or software ends as Software.
  if (o.software) {
    if (o.renderer == RendererMode::Gl) {
      r.error = std::string("--software contradicts --renderer ") + RendererModeName(o.renderer);
      return r;
    }
    o.renderer = RendererMode::Software;
  }
  // These three checks do not return early, so when several apply the last message replaces the
  // earlier ones.
  if (o.headless && !o.screenshot.empty()) r.error = "--screenshot needs a window; it cannot be used with --headless";
  if (!o.record.empty() && !o.replay.empty()) r.error = "--record and --replay cannot be used together";
  if (!o.replay.empty() && (o.level >= 0 || !o.scene.empty() || o.autoplay || o.buildMode))
    r.error = "--replay plays the journal's own level; it cannot be used with --level, --scene, --autoplay or --build-mode";
  return r;
}

// The window limits and default size are literals here, so a change to the constants or to Options
// must be repeated in this text.
std::string UsageText() {
  return "usage: corefall [options]\n"
         "  --level N          start in level N\n"
         "  --scene NAME       start in the named scene\n"
         "  --seed S           fix the random seed\n"
         "  --windowed WxH     window size in pixels, each side 64 to 8192 (default 540x960, made\n"
         "                     smaller in its proportions where the display is smaller)\n"
         "  --frames N         quit after N frames\n"
         "  --screenshot FILE  save the last frame as PNG\n"
         "  --build-mode       level authoring mode\n"
         "  --headless         no window: run logic frames at full speed\n"
         "  --autoplay         let the bot play the level\n"
         "  --levels FILE      read levels from FILE\n"
         "  --renderer R       auto (the default: chosen for the machine), gl or software\n"
         "  --software         the same as --renderer software (also COREFALL_SOFTWARE_RENDERER=1)\n"
         "  --frame-stats      on exit, print frame counts, drawn frame times and CPU use as one JSON line\n"
         "  --record FILE      write the run's journal to FILE when it ends or the game quits\n"
         "  --replay FILE      replay a run's journal (with --headless: at full speed)\n"
         "  --speed N          a window replay at N times the speed\n"
         "  --continue-run     continue a run that did not end, without asking\n"
         "  --help, --version\n";
}

}  // namespace app
