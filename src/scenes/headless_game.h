// A context of its own for one game played headless (the simulator, the replay, the score
// server's recorder, tests): a wall clock that follows the frames, so timers on it (booms, play
// time) run as in a game, a phone's screen, the level text, the picture names and silent sounds.
// The caller's context comes back when it goes.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/context.h"
#include "engine/time.h"

namespace scenes {

struct HeadlessGameSetup {
  std::optional<uint64_t> seed = 1;  // of the context's random source; nothing leaves it as made
  int screenWidth = 1080;
  int screenHeight = 1920;
  int64_t wallStartTicks = engine::ManualWallClock().NowTicks();
  bool echoErrors = false;
};

class HeadlessGame {
 public:
  explicit HeadlessGame(const std::string& levelText, const HeadlessGameSetup& setup = {});
  ~HeadlessGame();
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  engine::Context& ctx() const { return engine::Ctx(); }
  engine::ManualWallClock& wall() const { return *wall_; }
  // One frame of play, and a 60th of a second on the wall clock.
  void Frame() const;

 private:
  std::unique_ptr<engine::Context> previous_;
  engine::ManualWallClock* wall_ = nullptr;
};

}  // namespace scenes
