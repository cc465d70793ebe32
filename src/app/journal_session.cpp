// --record, --replay and the run's outcome line.
#include "app/journal_session.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/crash_report.h"
#include "app/level_text.h"
#include "engine/context.h"
#include "play/game_controller.h"
#include "levels/level_provider.h"
#include "play/game_progress_info.h"
#include "play/run_store.h"
#include "services/scene_navigator.h"
#include "scenes/journal_replay.h"
#include "scenes/resume_offer.h"

namespace app {

// Moves a run's journal between the live game controller, the run store, a record file and a
// replay, and prints one JSON line with the outcome. Begin resets the session and loads a replay;
// OnGameScene then ties the session to a newly built controller, either through a replay player or
// through the controller's journal callbacks. BeforeLogicFrame and AfterLogicFrame go around a
// logic frame and drive the catch-up, the replay and the crash snapshot. Once OnQuit has set
// m_closed, those callbacks no longer store or record anything. ReplayHeadless works without the
// session.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// `error` may be null here. On failure `path` keeps its earlier content, since only the rename
// touches it.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open or to write stays failed, so this one test after the flush
    // covers the open, the write and the flush.
    if (!out.flush()) {
      if (error) *error = "cannot write " + temp;
      return false;
    }
  }
  // The block above has closed the stream by now, so the file takes its final name only when all
  // bytes are written.
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    if (error) *error = "cannot write " + path + ": " + ec.message();
    return false;
  }
  return true;
}

JournalSession& JournalSession::Get() {
  static JournalSession session;
  return session;
}

// The level text must be loaded before this is called with a replay, and `error` must not be null,
// as a failure writes to it directly.
bool JournalSession::Begin(const Options& options, std::string* error) {
  m_recordPath = options.record;
  m_replay.reset();
  m_player.reset();
  m_resume.reset();
  m_catchUp = m_catchingUp = m_closed = false;
  m_catchUpRun.reset();
  m_controller = nullptr;
  m_controllerObject = nullptr;
  m_lineDone = false;
  if (options.replay.empty()) return true;
  const std::optional<std::string> bytes = ReadWholeFile(options.replay);
  if (!bytes) {
    *error = "cannot read journal " + options.replay;
    return false;
  }
  JournalReadResult read = DecodeJournal(*bytes);
  if (!read.Ok()) {
    *error = options.replay + ": " + read.message;
    return false;
  }
  const std::optional<std::string> levels = engine::Ctx().resources.LoadText("levels");
  const journal::ReplayOutcome check = journal::CheckJournal(read.journal, levels ? *levels : std::string());
  if (!check.Ok()) {
    *error = options.replay + ": " + check.message;
    return false;
  }
  // Set only after both decoding and the level check have passed, so Replaying() stays false for a
  // journal that was refused.
  m_replay = std::move(read.journal);
  return true;
}

void JournalSession::OfferPendingRun(const Options& options) {
  // In a replay the kept run is neither offered nor declined.
  if (m_replay) return;
  const std::optional<RunJournal> pending = journal::RunStore::Pending();
  if (!pending) return;
  const std::optional<std::string> levels = engine::Ctx().resources.LoadText("levels");
  // This check comes before the command line is looked at, so a run that cannot be continued ends
  // as lost even when another level was asked for.
  const journal::ReplayOutcome check = journal::CheckJournal(*pending, levels ? *levels : std::string());
  if (!check.Ok()) {
    engine::Ctx().log.Error("The run of level " + std::to_string(pending->levelId) +
                            " that did not end cannot be continued (" + check.message + "); it ends as lost");
    journal::RunStore::Decline(*pending);
    return;
  }
  // A level asked for on the command line is played instead; the kept run waits for a plain start.
  if (options.level >= 0 || !options.scene.empty()) return;
  // The kept run may be the one the other copy is playing now: continuing it here would play it
  // twice, ending it would record it as lost under that copy. It waits for a start on its own.
  if (engine::Ctx().store->sharedWithAnotherCopy()) {
    engine::Ctx().log.Info("The run of level " + std::to_string(pending->levelId) +
                           " that did not end is not offered: another copy of the game uses the same saves");
    return;
  }
  if (options.continueRun) {
    Continue(*pending);
    return;
  }
  engine::Scene* scene = engine::Ctx().scenes.Current();
  if (!scene) return;
  // The two callbacks run after this method has returned, so they capture a copy of the run by
  // value instead of referring to the local `pending`.
  const RunJournal run = *pending;
  scenes::AddResumeOffer(
      *scene, "Level " + std::to_string(run.levelId), run.score, [this, run] { Continue(run); },
      [run] { journal::RunStore::Decline(run); });
}

void JournalSession::Continue(const RunJournal& run) {
  try {
    // Throws when the level cannot be made active; the run is then declined and no scene is
    // loaded.
    Assets::Scripts::Level::LevelProvider::SetActiveLevel(run.levelId);
  } catch (const std::exception&) {
    journal::RunStore::Decline(run);
    return;
  }
  // Must be set before the game scene is built, because OnGameScene looks at it to decide whether
  // to prepare a catch-up.
  m_resume = run;
  engine::Ctx().scenes.LoadScene(SceneNavigator::GameScene);
}

void JournalSession::Saved(const GameController& c) {
  if (m_closed) return;
  // While catching up, the controller's journal holds only part of the run; saving it would
  // replace the fuller one in the store. BeforeLogicFrame saves once the catch-up is over.
  if (!m_catchingUp) journal::RunStore::Save(c);
  if (!m_recordPath.empty() && c.m_journal.ended != JournalEnd::No) Recorded(c);
}

void JournalSession::OnGameScene(GameController& c, BombsLeftToUse* bombs) {
  m_controller = &c;
  // m_controller is a plain pointer that is not cleared when the scene goes. This reference tells
  // whether the object still exists, so test it before using the pointer.
  m_controllerObject = c.gameObject();
  m_bombs = bombs;
  if (m_replay) {
    // Only the first build of the scene replays; a retry afterwards is the viewer's own game.
    if (!m_player) {
      // A replay returns below before the callbacks are set, so its checkpoints never overwrite
      // the player's kept run.
      journal::PlayAsRecorded(c, *m_replay);
      m_player = std::make_unique<journal::JournalPlayer>(*m_replay, c, bombs);
    }
    return;
  }
  if (m_resume) {
    journal::PrepareResume(c, *m_resume);
    // Only marks the catch-up as due; it starts in the next BeforeLogicFrame.
    m_catchUp = true;
  }
  c.OnJournalCheckpoint = [this](const GameController& g) { Saved(g); };
  c.OnJournalAbandoned = [this](const GameController& g) {
    if (m_closed) return;
    // The player left the run (retry, the level map): it is not offered again. At quit the store
    // is closed already, so a run the game was closed on stays kept.
    journal::RunStore::Clear();
    if (!m_recordPath.empty()) Recorded(g);
  };
}

// The first call wins: a run recorded at its end is not written again when the player then leaves
// the scene or quits. A failed write is reported on stderr, and the outcome line is still printed.
void JournalSession::Recorded(const GameController& c) {
  if (m_lineDone) return;
  std::string error;
  if (!WriteFileAtomically(m_recordPath, c.m_journal.Encode(), &error)) {
    std::fprintf(stderr, "corefall: %s\n", error.c_str());
  }
  PrintLine(c);
}

void JournalSession::PrintLine(const GameController& c, const std::string& error) {
  m_lineDone = true;
  journal::ReplayOutcome out;
  const RunJournal& j = c.m_journal;
  out.level = j.levelId;
  out.frames = j.frames;
  out.landings = j.landings;
  out.score = j.score;
  out.ended = j.ended;
  out.boardHash = c.JournalBoardHash();
  // A non-empty `error` marks the outcome as diverged, whatever the journal says about its end.
  if (!error.empty()) {
    out.error = journal::ReplayOutcome::Error::Diverged;
    out.message = error;
  }
  std::printf("%s\n", out.Json().c_str());
  // stdout is usually buffered when it goes to a pipe or file; flushing lets a waiting reader see
  // the line at once.
  std::fflush(stdout);
}

void JournalSession::BeforeLogicFrame() {
  if (m_catchUp && m_controllerObject && m_resume) {
    m_catchUp = false;
    m_catchingUp = true;
    m_catchUpStart = std::chrono::steady_clock::now();
    m_catchUpRun = std::make_unique<journal::CatchUpRun>(*m_controller, m_bombs, *m_resume);
  }
  if (m_catchUpRun) {
    // The scene went (the program is closing, say): what is kept stays as it was.
    if (!m_controllerObject) {
      m_catchUpRun.reset();
      m_catchingUp = false;
      m_resume.reset();
      return;
    }
    // False means that this slice used up its budget with work left. m_catchUpRun stays set, so
    // CatchingUp() tells the caller to skip the logic frame.
    if (!m_catchUpRun->Step(m_catchUpBudget)) return;
    // Wall time since the first slice, including the frames drawn in between. The cast below drops
    // fractions: 1.2346 s is reported as 1234 ms.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_catchUpStart).count();
    m_catchingUp = false;
    // Both values are read before the reset destroys the run object. A divergence is only logged;
    // the player goes on from the state reached.
    const std::string divergence = m_catchUpRun->Divergence();
    const int slices = m_catchUpRun->Slices();
    m_catchUpRun.reset();
    if (!divergence.empty())
      engine::Ctx().log.Error("The continued run did not come back exactly: " + divergence);
    const std::string line = "continued the run of level " + std::to_string(m_resume->levelId) + ": " +
                             std::to_string(m_resume->landings) + " landings, " +
                             std::to_string(m_controller->m_journal.frames) + " frames caught up in " +
                             std::to_string(static_cast<int>(seconds * 1000)) + " ms over " +
                             std::to_string(slices) + (slices == 1 ? " frame" : " frames shown");
    engine::Ctx().log.Info(line);
#ifdef __EMSCRIPTEN__
    // The page counts its console's error lines as faults; this is news, not an error.
    std::printf("corefall: %s\n", line.c_str());
#else
    std::fprintf(stderr, "corefall: %s\n", line.c_str());
#endif
    m_resume.reset();
    m_justContinued = true;
    journal::RunStore::Save(*m_controller);
  }
  if (m_player && m_controllerObject && !m_lineDone) m_player->BeforeFrame();
}

// Reports 1 (complete) when no catch-up is running.
double JournalSession::CatchUpProgress() const { return m_catchUpRun ? m_catchUpRun->Progress() : 1; }

void JournalSession::RefreshCrashSnapshot() {
  std::string journal;
  if (m_controllerObject && m_controller && m_controller->JournalOpen()) {
    // Brings the journal up to the current frame before it is encoded.
    m_controller->SyncJournal();
    journal = m_controller->m_journal.Encode();
  }
  std::string tail;
  const auto& lines = engine::Ctx().log.Lines();
  // Keeps the last 60 lines: with 200 lines it starts at 140, with 12 at 0. The size is compared
  // first because an unsigned subtraction below zero would wrap to a huge index.
  for (size_t i = lines.size() > 60 ? lines.size() - 60 : 0; i < lines.size(); ++i)
    tail += std::string(lines[i].level == engine::LogLevel::Error ? "error: " : "") + lines[i].text + "\n";
  UpdateCrashSnapshot(std::move(journal), std::move(tail));
}

void JournalSession::AfterLogicFrame() {
  // What a crash would leave: the journal with every action so far (its frame count at most half
  // a second behind) and the log's end.
  const size_t events = m_controllerObject && m_controller ? m_controller->m_journal.events.size() : 0;
  // Refreshes after 30 frames, or at once when the event count changes. The test is for
  // "different", not "more", because a new run's journal can start with fewer events than the last
  // one had.
  if (!m_replay && (++m_framesSinceSnapshot >= 30 || events != m_snapshotEvents)) {
    m_framesSinceSnapshot = 0;
    m_snapshotEvents = events;
    RefreshCrashSnapshot();
  }
  if (!m_player || !m_controllerObject || m_lineDone) return;
  // False means the replay no longer matches the journal. Finish() runs only for a replay that
  // held to its end, and Divergence() is read after it. PrintLine then sets m_lineDone, which
  // stops the player.
  const bool held = m_player->AfterFrame();
  if (!held || m_player->Done()) {
    if (held) m_player->Finish();
    m_controller->SyncJournal();
    PrintLine(*m_controller, m_player->Divergence());
  }
}

void JournalSession::OnQuit() {
  // The program winds down: scenes that go from here on leave the kept run alone.
  struct Close {
    // The destructor runs at every return below, so each path out of this method closes the
    // session.
    bool& closed;
    ~Close() { closed = true; }
  } close{m_closed};
  if (m_lineDone) return;
  if (m_controllerObject && m_controller && m_controller->JournalOpen()) {
    m_controller->SyncJournal();
    // A replay cut short gets an error text, so its line reads as diverged and cannot pass for a
    // complete replay.
    if (m_player)
      PrintLine(*m_controller, "the program quit before the replay's end");
    else if (!m_recordPath.empty())
      Recorded(*m_controller);
    return;
  }
  // Reached only if no line was printed and no journal is open.
  if (!m_recordPath.empty() || m_replay) {
    std::fprintf(stderr, "corefall: no level run was played, so nothing was %s\n",
                 m_replay ? "replayed" : "recorded");
  }
}

int ReplayHeadless(const Options& options) {
  std::string error;
  if (!LoadLevelText(options, &error)) {
    std::fprintf(stderr, "corefall: %s\n", error.c_str());
    return 1;
  }
  const std::optional<std::string> bytes = ReadWholeFile(options.replay);
  if (!bytes) {
    std::fprintf(stderr, "corefall: cannot read journal %s\n", options.replay.c_str());
    return 1;
  }
  const std::optional<std::string> levels = engine::Ctx().resources.LoadText("levels");
  if (!levels) {
    std::fprintf(stderr, "corefall: no level file to replay the journal with\n");
    return 1;
  }
  const journal::ReplayOutcome out = journal::ReplayJournal(*bytes, *levels);
  // A replay that diverged or hit the limit still has an outcome, so its JSON line is printed
  // along with the reason. Other errors give only the message. The status is 0 only for a replay
  // without error.
  if (!out.Ok() && out.error != journal::ReplayOutcome::Error::Diverged &&
      out.error != journal::ReplayOutcome::Error::Limit) {
    std::fprintf(stderr, "corefall: %s: %s\n", options.replay.c_str(), out.message.c_str());
    return 1;
  }
  std::printf("%s\n", out.Json().c_str());
  if (!out.Ok()) std::fprintf(stderr, "corefall: %s: %s\n", options.replay.c_str(), out.message.c_str());
  return out.Ok() ? 0 : 1;
}

}  // namespace app
