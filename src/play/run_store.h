// The journal of the run in progress, kept in the store so that a run survives the app being
// killed (a phone does that to a game in the background): saved at every landing, pause and focus
// loss (one committed write each), cleared when the run ends or the player leaves it.
#pragma once
#include <optional>
#include <string>

#include "play/run_journal.h"

class GameController;

namespace journal {

class RunStore {
 public:
  static constexpr const char* Key = "runInProgress";

  // The controller's journal as it stands; once its run has ended, the kept one is cleared.
  static void Save(const GameController& controller);
  static void Clear();
  // The kept run that did not end, when the store holds a readable one. One that does not read is
  // logged and cleared, so it is not offered again.
  static std::optional<RunJournal> Pending();
  // The player declined to continue: the run ends as a lost one with its score, and is cleared.
  static void Decline(const RunJournal& run);
};

}  // namespace journal
