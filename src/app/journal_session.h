// The front end's side of the run journal: --record (the run's journal to a file at its end or at
// quit), --replay in a window (the journal's actions handed to the live scene), and one JSON line
// with the run's outcome for both.
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/options.h"
#include "engine/object.h"
#include "play/run_journal.h"

class GameController;
class BombsLeftToUse;
namespace journal {
class JournalPlayer;
class CatchUpRun;
}

namespace app {

class JournalSession {
 public:
  static JournalSession& Get();

  // Reads and checks the --replay journal against the loaded level file; false with the reason.
  bool Begin(const Options& options, std::string* error);
  bool Replaying() const { return m_replay.has_value(); }
  // The run's line has been printed (a recorded run ended, or the replay is done).
  bool LineDone() const { return m_lineDone; }
  const RunJournal* ReplayJournal() const { return m_replay ? &*m_replay : nullptr; }

  // After the first scene has loaded: a run that did not end is offered ("Continue your run?"),
  // or continued at once with --continue-run. One that cannot be continued here (another level
  // file or game version) ends as lost.
  void OfferPendingRun(const Options& options);
  // Continues `run`: its level's scene loads, and its first frame catches the run up.
  void Continue(const RunJournal& run);
  // A game scene was built: its controller journals into the store, the --record file, or plays
  // the --replay journal.
  void OnGameScene(GameController& controller, BombsLeftToUse* bombs);
  // Before each logic frame; while a continued run catches up, a slice of the catch-up runs here
  // instead, and the caller must not run the frame (CatchingUp()).
  void BeforeLogicFrame();
  bool CatchingUp() const { return m_catchUpRun != nullptr; }
  double CatchUpProgress() const;
  // Real time a catch-up slice may take (0: the whole catch-up at once, as headless).
  void SetCatchUpBudget(double seconds) { m_catchUpBudget = seconds; }
  // True once after a continued run has caught up (the bot resumes it as a player would).
  bool TakeJustContinued() { return std::exchange(m_justContinued, false); }
  void AfterLogicFrame();
  // The program quits: the line of a run still going is printed (and its journal written).
  void OnQuit();

 private:
  void Recorded(const GameController& c);
  void PrintLine(const GameController& c, const std::string& error = "");

  void Saved(const GameController& c);
  void RefreshCrashSnapshot();
  int m_framesSinceSnapshot = 0;
  size_t m_snapshotEvents = 0;

  std::string m_recordPath;
  std::optional<RunJournal> m_resume;  // the run being continued, until its catch-up
  bool m_catchUp = false;
  bool m_catchingUp = false;
  std::unique_ptr<journal::CatchUpRun> m_catchUpRun;
  double m_catchUpBudget = 0;
  std::chrono::steady_clock::time_point m_catchUpStart;
  bool m_closed = false;
  std::optional<RunJournal> m_replay;
  std::unique_ptr<journal::JournalPlayer> m_player;
  engine::Ref<engine::GameObject> m_controllerObject;
  GameController* m_controller = nullptr;
  BombsLeftToUse* m_bombs = nullptr;
  bool m_lineDone = false;
  bool m_justContinued = false;
};

// --replay with --headless: the whole replay at full speed; prints the line. Returns the status.
int ReplayHeadless(const Options& options);

// Writes `bytes` to `path` through a temporary file, so that a reader never sees half of it.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error);
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace app
