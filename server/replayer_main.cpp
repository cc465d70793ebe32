// corefall-replay: replays the run journal on standard input headless, through the game's real
// controller and scene, against the level files given as arguments (found by the journal's level
// file hash), and prints one JSON line: the outcome, or why the journal was refused.
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "levels/level_file.h"
#include "play/run_journal.h"
#include "scenes/journal_replay.h"

namespace {

const char* ErrorCode(journal::ReplayOutcome::Error e) {
  using E = journal::ReplayOutcome::Error;
  switch (e) {
    case E::None: return "";
    case E::Journal: return "bad_journal";
    case E::GameVersion: return "game_version";
    case E::LevelFile: return "unknown_level_file";
    case E::Level: return "unknown_level";
    case E::Limit: return "replay_too_long";
    case E::Diverged: return "diverged";
    case E::Failed: return "replay_failed";
  }
  return "replay_failed";
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::map<uint64_t, std::string> levelFiles;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
      std::cout << nlohmann::json{{"ok", false}, {"error", "replay_failed"}, {"message", "cannot read a level file"}}.dump()
                << std::endl;
      return 1;
    }
    levelFiles[LevelFileHash(text.str())] = text.str();
  }
  nlohmann::json answer;
  const JournalReadResult read = DecodeJournal(bytes);
  if (!read.Ok()) {
    answer = {{"ok", false}, {"error", "bad_journal"}, {"message", read.message}};
    std::cout << answer.dump() << std::endl;
    return 0;
  }
  const journal::ReplayOutcome outcome = journal::ReplayJournal(bytes, [&](uint64_t hash) -> std::optional<std::string> {
    const auto it = levelFiles.find(hash);
    if (it == levelFiles.end()) return std::nullopt;
    return it->second;
  });
  if (!outcome.Ok()) {
    answer = {{"ok", false}, {"error", ErrorCode(outcome.error)}, {"message", outcome.message}};
    std::cout << answer.dump() << std::endl;
    return 0;
  }
  // The board a run belongs to is the level's own, as the level file gives it.
  std::string leaderboard;
  const auto parsed = Assets::Scripts::Level::ParseLevelFile(levelFiles[read.journal.levelFileHash]);
  for (const auto& level : parsed.levels)
    if (level.LevelId == outcome.level) leaderboard = level.LeaderboardId.value_or("");
  answer = nlohmann::json::parse(outcome.Json());
  answer["ok"] = true;
  answer["claimed_score"] = read.journal.score;
  answer["leaderboard"] = leaderboard;
  std::cout << answer.dump() << std::endl;
  return 0;
}
