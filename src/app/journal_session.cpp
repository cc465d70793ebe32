// --record, --replay and the run's outcome line.
#include "app/journal_session.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/level_text.h"
#include "engine/context.h"
#include "play/game_controller.h"
#include "play/game_progress_info.h"
#include "scenes/journal_replay.h"

namespace app {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      if (error) *error = "cannot write " + temp;
      return false;
    }
  }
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

bool JournalSession::Begin(const Options& options, std::string* error) {
  m_recordPath = options.record;
  m_replay.reset();
  m_player.reset();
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
  m_replay = std::move(read.journal);
  return true;
}

void JournalSession::OnGameScene(GameController& c, BombsLeftToUse* bombs) {
  m_controller = &c;
  m_controllerObject = c.gameObject();
  if (m_replay) {
    // Only the first build of the scene replays; a retry afterwards is the viewer's own game.
    if (!m_player) {
      c.ForcedRunSeed = m_replay->seed;
      c.ForcedJournalFlags = m_replay->flags;
      m_player = std::make_unique<journal::JournalPlayer>(*m_replay, c, bombs);
    }
    return;
  }
  if (m_recordPath.empty() || m_lineDone) return;
  c.OnJournalCheckpoint = [this](const GameController& g) {
    if (g.m_journal.ended != JournalEnd::No) Recorded(g);
  };
  c.OnJournalAbandoned = [this](const GameController& g) { Recorded(g); };
}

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
  if (!error.empty()) {
    out.error = journal::ReplayOutcome::Error::Diverged;
    out.message = error;
  }
  std::printf("%s\n", out.Json().c_str());
  std::fflush(stdout);
}

void JournalSession::BeforeLogicFrame() {
  if (m_player && m_controllerObject && !m_lineDone) m_player->BeforeFrame();
}

void JournalSession::AfterLogicFrame() {
  if (!m_player || !m_controllerObject || m_lineDone) return;
  const bool held = m_player->AfterFrame();
  if (!held || m_player->Done()) {
    if (held) m_player->Finish();
    m_controller->SyncJournal();
    PrintLine(*m_controller, m_player->Divergence());
  }
}

void JournalSession::OnQuit() {
  if (m_lineDone) return;
  if (m_controllerObject && m_controller && m_controller->JournalOpen()) {
    m_controller->SyncJournal();
    if (m_player)
      PrintLine(*m_controller, "the program quit before the replay's end");
    else if (!m_recordPath.empty())
      Recorded(*m_controller);
    return;
  }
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
