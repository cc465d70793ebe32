// The engine context.
#include "engine/context.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {
std::unique_ptr<Context>& Slot() {
  static std::unique_ptr<Context> current;
  return current;
}
}  // namespace

Context::Context() : wallClock(std::make_unique<SystemWallClock>()), store(std::make_unique<MemoryStore>()) {}

Context::~Context() {
  // Sequence frames go before the objects they may point at; service state before the store.
  sequences.StopAll();
  states_.clear();
}

Context& Ctx() {
  auto& s = Slot();
  if (!s) s = std::make_unique<Context>();
  return *s;
}

std::unique_ptr<Context> SetContext(std::unique_ptr<Context> next) {
  auto prev = std::move(Slot());
  Slot() = std::move(next);
  return prev;
}

ScopedTestContext::ScopedTestContext(uint64_t seed) {
  auto ctx = std::make_unique<Context>();
  ctx->wallClock = std::make_unique<ManualWallClock>();
  ctx->random.Seed(seed);
  ctx->runRandom.Seed(seed);
  ctx->log.echoErrors = false;
  previous_ = SetContext(std::move(ctx));
}

ScopedTestContext::~ScopedTestContext() { SetContext(std::move(previous_)); }

ManualWallClock& ScopedTestContext::wallClock() const { return static_cast<ManualWallClock&>(*Ctx().wallClock); }
MemoryStore& ScopedTestContext::store() const { return static_cast<MemoryStore&>(*Ctx().store); }

std::string ResolveDataDir(std::string* tried) {
  namespace fs = std::filesystem;
  fs::path dir;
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
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec)) return "";
  return dir.string();
}

}  // namespace engine
