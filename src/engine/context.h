// The one engine context that game code reaches the clock, store, random source, log, input,
// resources, audio, scenes and outside services through. Tests install a fresh one per test, so
// every test starts from a fresh install.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/audio.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/notices.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "engine/sequence.h"
#include "engine/services.h"
#include "engine/store.h"
#include "engine/time.h"
#include "engine/ui.h"

namespace engine {

class Context {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  FrameClock clock;
  std::unique_ptr<WallClock> wallClock;
  Random random;
  // The level run's own source (shapes, lumps), seeded at each run's start and journalled, so that
  // a run replays whatever the menus, music or effects drew from `random`.
  Random runRandom;
  Log log;
  Notices notices;  // for the player, on screen
  std::unique_ptr<KeyValueStore> store;
  Resources resources;
  Input input;
  Screen screen;
  Audio audio;
  SequenceRunner sequences;
  SceneManager scenes;
  UiSystem ui;
  Services services;
  std::string dataDir;  // where saves and logs go; empty: nothing is written to disk
  bool headless = true;

  // Process-wide state of a game service, made on first use and gone with the context.
  template <class T>
  T& State() {
    auto& slot = states_[std::type_index(typeid(T))];
    if (!slot) slot = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
    return *static_cast<T*>(slot.get());
  }
  template <class T>
  void ResetState() {
    states_.erase(std::type_index(typeid(T)));
  }

  // Convenience for the frame clock.
  double Time() const { return clock.Time(); }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

namespace detail {
// The installed context, read on every Ctx(): kept beside its owner so that the look-up is one load.
inline Context* installedContext = nullptr;
Context& FirstContext();
}  // namespace detail
// The current context. There is always one.
inline Context& Ctx() { return detail::installedContext ? *detail::installedContext : detail::FirstContext(); }
// Installs a context and returns the previous one.
std::unique_ptr<Context> SetContext(std::unique_ptr<Context> next);

// A fresh context for one test: memory store, manual wall clock, fixed seed, quiet log, no disk.
// The quiet log still counts its error lines: at its end the test fails on each error line it did
// not declare with ExpectLoggedErrors, and on each declared error that never came, because the
// frame loop and the sequences log an exception and go on.
class ScopedTestContext {
 public:
  explicit ScopedTestContext(uint64_t seed = 1);
  ~ScopedTestContext();
  ScopedTestContext(const ScopedTestContext&) = delete;
  ScopedTestContext& operator=(const ScopedTestContext&) = delete;
  // The test means to log error lines that contain `fragment` (one or more).
  void ExpectLoggedErrors(std::string fragment);
  // Where a wrong set of error lines is reported. The test programs make it a GoogleTest failure
  // (engine/logged_errors_testing.cpp); left empty, the report goes to stderr.
  static std::function<void(const std::string&)>& FailureReporter();
  Context& operator*() const { return Ctx(); }
  Context* operator->() const { return &Ctx(); }
  ManualWallClock& wallClock() const;
  MemoryStore& store() const;

 private:
  std::unique_ptr<Context> previous_;
  ScopedTestContext* outer_ = nullptr;
  std::vector<std::string> expected_;
  // Each distinct error line and how often it came; shared with the log's hook, which may outlive
  // this object when a test swaps contexts itself.
  std::shared_ptr<std::map<std::string, size_t>> errors_ = std::make_shared<std::map<std::string, size_t>>();
};

// Declares expected error lines on the innermost test context (see ScopedTestContext).
void ExpectLoggedErrors(std::string fragment);

// The folder for saves: COREFALL_DATA_DIR when set, else the user's data folder
// ($XDG_DATA_HOME/corefall or ~/.local/share/corefall). Created when missing; empty on failure.
// `tried`, when given, is set to the folder it tried (also on failure).
std::string ResolveDataDir(std::string* tried = nullptr);

}  // namespace engine
