// Replaying a run journal through the real controller and game scene: headless at full speed for
// a check (a score server, the tests, `corefall --replay --headless`), or into a live scene (the
// window's replay, resuming a run after the app was killed).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "play/run_journal.h"

class GameController;
class BombsLeftToUse;

namespace journal {

// Hands a journal's actions to a live game scene at the frames they were taken, and checks every
// landing against the journal's. Call BeforeFrame() before each logic frame and AfterFrame() after.
class JournalPlayer {
 public:
  JournalPlayer(RunJournal journal, GameController& controller, BombsLeftToUse* bombs);

  void BeforeFrame();
  // False once the replay has gone another way than the journal (see Divergence()).
  bool AfterFrame();
  // Every frame of the journal has run (or the run ended where the journal ends).
  bool Done() const;
  // The actions taken after the journal's last frame; call once Done().
  void Finish();
  const std::string& Divergence() const { return m_divergence; }
  int64_t FramesRun() const { return m_frame; }
  const RunJournal& Journal() const { return m_journal; }

 private:
  void Dispatch(const JournalEvent& e);
  void CheckLandings();

  RunJournal m_journal;
  GameController& m_controller;
  BombsLeftToUse* m_bombs;
  size_t m_next = 0;         // next event to hand over (landing marks are skipped)
  size_t m_landingsSeen = 0;  // landings of the replay checked so far
  int64_t m_frame = 0;       // frames run
  std::string m_divergence;
};

// The run the freshly built scene's controller is about to play goes as the journal's went: its
// seed, its settings, its frame walk (for the whole scene) and its journal format. Call while the
// scene is built, before its first frame.
void PlayAsRecorded(GameController& controller, const RunJournal& journal);

// A resumed run: the freshly built scene's controller takes the journal's seed and settings, is
// not charged or reported again, and the frame clock goes to the run's start frame. Call while the
// scene is built, before its first frame.
void PrepareResume(GameController& controller, const RunJournal& journal);
// The resumed run's catch-up: runs the live scene through the journal at full speed, silent, with
// no input and no analytics, then pauses it (the player resumes through the countdown). It may
// run in slices, one a shown frame, so that the screen can say how far it is; between slices the
// live scene must not run. The slices together run exactly the frames of one whole catch-up.
class CatchUpRun {
 public:
  CatchUpRun(GameController& controller, BombsLeftToUse* bombs, RunJournal journal);
  ~CatchUpRun();
  CatchUpRun(const CatchUpRun&) = delete;
  CatchUpRun& operator=(const CatchUpRun&) = delete;

  // Runs frames of the catch-up for about `budgetSeconds` of real time (at least one frame; 0:
  // to the end). True once the catch-up is over; the run is paused then.
  bool Step(double budgetSeconds);
  bool Over() const { return m_over; }
  // The share of the journal's frames run, 0 to 1.
  double Progress() const;
  int Slices() const { return m_slices; }
  // Why the run did not come back where the journal left it, or nothing when it did.
  const std::string& Divergence() const { return m_divergence; }

 private:
  GameController& m_controller;
  int64_t m_journalFrames;
  std::unique_ptr<JournalPlayer> m_player;
  // What the live context has instead while a slice runs: no input, analytics that go nowhere,
  // a wall clock that follows the frames (ending at the catch-up's start), and no sound.
  std::unique_ptr<struct CatchUpWorld> m_world;
  bool m_over = false;
  int m_slices = 0;
  std::string m_divergence;
};

// The whole catch-up at once; returns CatchUpRun::Divergence().
std::string CatchUp(GameController& controller, BombsLeftToUse* bombs, const RunJournal& journal);

struct ReplayLimits {
  int64_t maxFrames = 60LL * 60 * 60 * 4;  // four hours of play
  double maxSeconds = 0;                   // wall time; 0: no limit
};

struct ReplayOutcome {
  enum class Error {
    None,
    Journal,      // not a journal, its format version, a bad checksum, truncated (see message)
    GameVersion,  // recorded by another version of the game
    LevelFile,    // the level file's hash differs, or no level file for it
    Level,        // the level file has no such level
    Limit,        // the frame or time limit was reached first
    Diverged,     // the replay went another way than the journal says
    Failed,       // the game itself failed (an exception)
  };
  Error error = Error::None;
  std::string message;
  int level = 0;
  int64_t frames = 0;
  int64_t landings = 0;
  int64_t score = 0;
  JournalEnd ended = JournalEnd::No;
  uint32_t boardHash = 0;

  bool Ok() const { return error == Error::None; }
  // One JSON line: level, frames, landings, score, ended, board_hash (and error when refused).
  std::string Json() const;
};

// Checks a journal against this game and a level file before a replay; empty when it may replay.
ReplayOutcome CheckJournal(const RunJournal& journal, std::string_view levelFileText);

// Replays the journal headless, at full speed, through the real controller and game scene, in a
// context of its own (the caller's is restored after). The level file is given, or found by its
// hash through `findLevelFile` (which returns nothing when it has none).
ReplayOutcome ReplayJournal(std::string_view journalBytes, std::string_view levelFileText,
                            const ReplayLimits& limits = {});
ReplayOutcome ReplayJournal(std::string_view journalBytes,
                            const std::function<std::optional<std::string>(uint64_t levelFileHash)>& findLevelFile,
                            const ReplayLimits& limits = {});

}  // namespace journal
