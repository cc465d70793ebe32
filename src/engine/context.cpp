// The engine context.
#include "engine/context.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {
// Owns the installed context; at exit the context goes first, then the pointer beside it.
struct Installed {
  std::unique_ptr<Context> context;
  ~Installed() {
    // The raw pointer is cleared only afterwards, so code run by the context's destructor can
    // still reach the context through Ctx().
    context.reset();
    detail::installedContext = nullptr;
  }
};
std::unique_ptr<Context>& Slot() {
  static Installed current;
  return current.context;
}

ScopedTestContext*& InnermostTestContext() {
  static ScopedTestContext* current = nullptr;
  return current;
}
}  // namespace

Context::Context() : wallClock(std::make_unique<SystemWallClock>()), store(std::make_unique<MemoryStore>()) {}

Context::~Context() {
  // Sequence frames go before the objects they may point at; service state before the store.
  sequences.StopAll();
  states_.clear();
}

// Ctx() comes here only while no context is installed. The slot is filled if empty, and the raw
// pointer is set so that later calls skip this.
Context& detail::FirstContext() {
  auto& s = Slot();
  if (!s) s = std::make_unique<Context>();
  installedContext = s.get();
  return *s;
}

std::unique_ptr<Context> SetContext(std::unique_ptr<Context> next) {
  // The old context is moved out first, so it passes to the caller instead of being destroyed by
  // the assignment. The raw pointer must follow the slot; after a null `next`, the next Ctx() call
  // makes a new context.
  auto prev = std::move(Slot());
  Slot() = std::move(next);
  detail::installedContext = Slot().get();
  return prev;
}

ScopedTestContext::ScopedTestContext(uint64_t seed) {
  auto ctx = std::make_unique<Context>();
  ctx->wallClock = std::make_unique<ManualWallClock>();
  ctx->random.Seed(seed);
  ctx->runRandom.Seed(seed);
  ctx->log.echoErrors = false;
  ctx->log.onError = [errors = errors_](std::string_view line) { ++(*errors)[std::string(line)]; };
  previous_ = SetContext(std::move(ctx));
  // Nested test contexts form a chain through outer_, which the destructor unwinds, so they must
  // end in reverse order of creation.
  outer_ = InnermostTestContext();
  InnermostTestContext() = this;
}

ScopedTestContext::~ScopedTestContext() {
  InnermostTestContext() = outer_;
  auto declared = [this](const std::string& line) {
    // Matching is by substring, so one declared fragment can cover many different lines.
    for (const auto& f : expected_)
      if (line.find(f) != std::string::npos) return true;
    return false;
  };
  std::string report;
  int shown = 0;
  for (const auto& [line, count] : *errors_) {
    if (declared(line)) continue;
    // Ten undeclared lines are shown; the eleventh prints the dots and ends the list.
    if (++shown > 10) {
      report += "  ...\n";
      break;
    }
    report += "  error line not declared with ExpectLoggedErrors (" + std::to_string(count) + "x): " + line + "\n";
  }
  // The reverse check: each declared fragment must occur in at least one logged line.
  for (const auto& f : expected_) {
    bool seen = false;
    for (const auto& entry : *errors_) seen = seen || entry.first.find(f) != std::string::npos;
    if (!seen) report += "  declared error never logged: " + f + "\n";
  }
  // Errors logged while the context closes are not counted.
  errors_ = nullptr;
  // The returned test context is dropped at once, so it is destroyed with the previous one already
  // installed: Ctx() no longer leads to it by then.
  SetContext(std::move(previous_));
  if (report.empty()) return;
  report = "The test's log:\n" + report;
  if (FailureReporter())
    FailureReporter()(report);
  else
    std::fputs(report.c_str(), stderr);
}

void ScopedTestContext::ExpectLoggedErrors(std::string fragment) { expected_.push_back(std::move(fragment)); }

std::function<void(const std::string&)>& ScopedTestContext::FailureReporter() {
  static std::function<void(const std::string&)> reporter;
  return reporter;
}

void ExpectLoggedErrors(std::string fragment) {
  // Does nothing outside a test context.
  if (ScopedTestContext* t = InnermostTestContext()) t->ExpectLoggedErrors(std::move(fragment));
}

// The cast is unchecked and relies on the installed context still holding the manual clock that
// the constructor put in.
ManualWallClock& ScopedTestContext::wallClock() const { return static_cast<ManualWallClock&>(*Ctx().wallClock); }
MemoryStore& ScopedTestContext::store() const { return static_cast<MemoryStore&>(*Ctx().store); }

std::string ResolveDataDir(std::string* tried) {
  namespace fs = std::filesystem;
  fs::path dir;
  // A variable set to an empty string counts as unset. The first usable variable decides alone: if
  // its folder cannot be made, the later ones are not tried.
  if (const char* d = std::getenv("COREFALL_DATA_DIR"); d && *d) {
    dir = d;
  } else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
    dir = fs::path(x) / "corefall";
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    dir = fs::path(h) / ".local" / "share" / "corefall";
  } else {
    return "";
  }
  if (tried) *tried = dir.string();
  std::error_code ec;
  // The error_code overload reports failure without throwing, and a folder that already exists is
  // no error.
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec)) return "";
  return dir.string();
}

}  // namespace engine
