// corefall-sim: plays levels headless with the bot on the real controller, scene and board, at
// full speed on the frame clock, and prints one JSON line per level.
#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "board/board.h"
#include "board/element.h"
#include "engine/bundled_files.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "levels/level_file.h"
#include "levels/level_provider.h"
#include "play/autoplayer.h"
#include "play/game_controller.h"
#include "play/game_progress_info.h"
#include "play/spawner.h"
#include "presentation/effects.h"
#include "scenes/game_scene.h"
#include "scenes/headless_game.h"
#include "report.h"

namespace {

using sim::GameResult;
using Assets::Scripts::Level::LevelDescription;
using Assets::Scripts::Level::LevelProvider;

// `jobs` counts only with `report`. A report plays every skill and returns before the journals are
// written, so `skill` and `journalDir` have no effect there.
struct Args {
  std::string level = "all";
  int games = 1;
  uint64_t seed = 1;
  int maxLandings = 1000;
  std::string levelsFile;
  bool check = false;
  std::string skill;   // empty: the bot at its best
  std::string report;  // a folder for the balance report
  int jobs = 1;        // levels played at once for the report
  std::string journalDir;  // the journals of each level's best and worst game go here
};

const char* Usage =
    "usage: corefall-sim --level N|all [--games G] [--seed S] [--max-landings M] [--levels FILE] [--check]\n"
    "                    [--skill novice|casual|expert] [--report DIR [--jobs J]] [--journal-dir DIR]\n";

// False with an empty `error` means that help was asked for, and main then exits with 0; false
// with a text exits with 2. Flags are taken in order, so the last of a repeated flag wins and the
// first bad one is reported.
bool ParseArgs(int argc, char** argv, Args& a, std::string& error) {
  // stoll would read "12x" as 12, so the whole text must be used up. It throws on text without
  // digits and on overflow, and both come back as false.
  auto number = [&](const std::string& v, long long lo, long long hi, long long& out) {
    try {
      size_t used = 0;
      out = std::stoll(v, &used);
      return used == v.size() && out >= lo && out <= hi;
    } catch (const std::exception&) {
      return false;
    }
  };
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--check") {
      a.check = true;
      continue;
    }
    if (flag == "--help" || flag == "-h") {
      error = "";
      return false;
    }
    if (i + 1 >= argc) {
      error = "missing value for " + flag;
      return false;
    }
    const std::string v = argv[++i];
    long long n = 0;
    if (flag == "--level") {
      // Kept as text because of "all". The range fits an int, so main can convert it again;
      // whether the level exists is known only after the level file is parsed.
      if (v != "all" && !number(v, 0, 1'000'000, n)) {
        error = "bad level: " + v;
        return false;
      }
      a.level = v;
    } else if (flag == "--games") {
      if (!number(v, 1, 1'000'000, n)) {
        error = "bad game count: " + v;
        return false;
      }
      a.games = static_cast<int>(n);
    } else if (flag == "--seed") {
      if (!number(v, 0, INT64_MAX, n)) {
        error = "bad seed: " + v;
        return false;
      }
      a.seed = static_cast<uint64_t>(n);
    } else if (flag == "--max-landings") {
      if (!number(v, 1, 100'000'000, n)) {
        error = "bad landing cap: " + v;
        return false;
      }
      a.maxLandings = static_cast<int>(n);
    } else if (flag == "--levels") {
      a.levelsFile = v;
    } else if (flag == "--skill") {
      if (!BotSkill::Named(v)) {
        error = "bad skill: " + v + " (novice, casual or expert)";
        return false;
      }
      a.skill = v;
    } else if (flag == "--jobs") {
      if (!number(v, 1, 64, n)) {
        error = "bad job count: " + v;
        return false;
      }
      a.jobs = static_cast<int>(n);
    } else if (flag == "--journal-dir") {
      if (v.empty()) {
        error = "empty journal folder";
        return false;
      }
      a.journalDir = v;
    } else if (flag == "--report") {
      if (v.empty()) {
        error = "empty report folder";
        return false;
      }
      a.report = v;
    } else {
      error = "unknown flag " + flag;
      return false;
    }
  }
  return true;
}

// The board's rules that must hold between landings; empty when they do.
std::string CheckBoard(Board& board) {
  // Filled in the first pass to find a piece held by two cells, then used in the last pass to find
  // shapes that no cell holds.
  std::unordered_set<const engine::GameObject*> occupants;
  for (const auto& [ct, cell] : board.Cells()) {
    const engine::GameObject* o = cell.CellObject();
    if (!o) continue;
    if (!occupants.insert(o).second) return "one piece in two cells, " + ct.ToString();
    if (o->destroying()) return "a destroyed piece still in " + ct.ToString();
    if (!cell.GetElement()) return "an occupant without an element in " + ct.ToString();
  }
  const Element* core = board.GetCellElement(CellTransform::Zero());
  if (!core || core->ElementType != Element::TypeEnum::core) return "no core at (0,0)";
  for (const Element* e : board.gameObject()->GetComponentsInChildren<Element>(false)) {
    const engine::GameObject* o = e->gameObject();
    // Booms are copies of a piece that remove themselves; they are no part of the store.
    if (o->GetComponent<SelfDestroy>()) continue;
    // Shapes already being destroyed may be outside the cells; a live one must be the occupant of
    // some cell.
    if (e->ElementType == Element::TypeEnum::shape && !o->destroying() && !occupants.count(o))
      return "a shape element outside the store at " + CellTransform(e->Xdelta, e->Ydelta).ToString();
  }
  return "";
}

// Plays one game in a headless game of its own: the bot acts, a frame runs, and the event handlers
// add to the result. It ends on game over, at the landing cap, after a stall or at the frame
// limit, and exactly one of won, lost and capped is set.
GameResult PlayOne(const std::string& levelText, int levelId, uint64_t seed, int maxLandings, bool check,
                   const std::string& skill, std::string* journal = nullptr) {
  // Error lines go to stderr (the JSON lines to stdout), where the command-line tests look for them.
  scenes::HeadlessGameSetup setup;
  setup.seed = seed;
  setup.echoErrors = true;
  const scenes::HeadlessGame game(levelText, setup);
  engine::Context& ctx = game.ctx();
  LevelProvider::SetActiveLevel(levelId);

  GameResult r;
  {
    scenes::GameSceneOptions options;
    options.guidedTutorials = false;  // the bot plays the guided levels as plain ones
    scenes::GameSceneParts parts = scenes::BuildGameScene(*ctx.scenes.Current(), options);
    GameController& c = *parts.controller;
    // Nobody sees these games: the falling piece's ghost, trail and appearance are left out (the
    // run reads none of them, so every result stays the same).
    c.m_ghostShown = false;
    parts.spawner->m_piecesDressed = false;
    // The bot's own choices come from a source of their own, so the pieces stay those of the seed.
    Autoplayer bot = skill.empty() ? Autoplayer(c, parts.bombs)
                                   : Autoplayer(c, parts.bombs, *BotSkill::Named(skill), seed * 0x9E3779B97F4A7C15ULL + 1);
    // Raised by the landing handler and lowered by the check below, so the board is checked once a
    // landing has settled, not on every frame.
    bool landed = false;
    c.OnShapeLanded.Subscribe([&] {
      ++r.landings;
      landed = true;
    });
    c.OnDropBomb.Subscribe([&] { ++r.bombs; });
    // The progress info may not exist yet, so the loop subscribes when it first sees it. The flag
    // keeps a second handler from counting every circle and lump twice.
    bool subscribed = false;
    engine::Engine::RunFrame();  // the level starts
    // At 60 frames a second this is 864,000 frames.
    const long long frameLimit = 60LL * 60 * 60 * 4;  // four hours of play
    // A game where nothing lands for ten minutes of play is stuck; it counts as capped.
    const long long stallLimit = 60LL * 60 * 10;
    long long lastLandingFrame = 0;
    int seenLandings = 0;
    for (long long f = 0; f < frameLimit; ++f) {
      // A landing happens inside the frame of an earlier pass, so it is noticed here, by the
      // changed count. Until the first landing the stall is measured from frame 0.
      if (r.landings != seenLandings) {
        seenLandings = r.landings;
        lastLandingFrame = f;
      }
      if (f - lastLandingFrame > stallLimit) break;
      if (!subscribed && c.m_progressInfo) {
        c.m_progressInfo->OnUserActionResult.Subscribe([&](const GameProgressInfo&, const UserActionResultEventArgs& e) {
          r.circles += e.Result.CirclesCleared;
          r.lumps += e.Result.LumpsCleared;
        });
        subscribed = true;
      }
      // Asked before the cap, so a game that is won or lost on its last allowed landing counts as
      // won or lost, not as capped.
      if (c.gameOver()) break;
      // Waits until the last landing has resolved, so that what it clears still goes into the
      // result.
      if (r.landings >= maxLandings && !c.Resolving()) {
        r.capped = true;
        break;
      }
      bot.Step();
      game.Frame();
      // While a landing resolves, the board may break its rules for a moment, so the check waits
      // for the end of it.
      if (check && landed && !c.Resolving()) {
        landed = false;
        const std::string broken = CheckBoard(*c.m_board);
        if (!broken.empty()) {
          std::cerr << "corefall-sim: level " << levelId << " seed " << seed << " landing " << r.landings
                    << ": broken board: " << broken << "\n";
          // 3 stands for a broken board, apart from 1 for failed work and 2 for bad arguments.
          std::exit(3);
        }
      }
    }
    if (c.blocked()) {
      std::cerr << "corefall-sim: level " << levelId << " could not start\n";
    }
    // Both stay false when the loop ended without a game over. The line after next then marks the
    // game as capped, which covers the stall and the frame limit too.
    r.won = c.gameOver() && c.levelWon();
    r.lost = c.gameOver() && !c.levelWon();
    if (!r.won && !r.lost) r.capped = true;
    if (c.m_progressInfo) {
      r.score = c.m_progressInfo->CleanedCircleSum();
      r.stars = GameProgressInfo::Stars(r.won, r.score, c.m_progressInfo->Level().GoldStarsInfo);
    }
    // The loop can end before the check of the last landing has had its turn, so the final board
    // is checked once more.
    if (check) {
      const std::string broken = CheckBoard(*c.m_board);
      if (!broken.empty()) {
        std::cerr << "corefall-sim: level " << levelId << " seed " << seed << " at the end: broken board: " << broken
                  << "\n";
        std::exit(3);
      }
    }
    if (journal) {
      // The journal is synced first and then encoded, after the last frame, so the text covers the
      // whole game.
      c.SyncJournal();
      *journal = c.m_journal.Encode();
    }
  }
  return r;
}

// With `journals`, each game's journal comes back beside its result.
std::vector<GameResult> PlayLevel(const std::string& levelText, int id, const Args& args, const std::string& skill,
                                  std::vector<std::string>* journals = nullptr) {
  // Game g plays with seed + g: seed 1 and three games give 1, 2 and 3. Each skill in a report
  // gets the same seeds and so can be compared game by game. Results and journals grow together,
  // and WriteJournals relies on the same index in both.
  std::vector<GameResult> results;
  for (int g = 0; g < args.games; ++g) {
    std::string journal;
    // Every game starts from the same seed whatever ran before it.
    results.push_back(PlayOne(levelText, id, args.seed + static_cast<uint64_t>(g), args.maxLandings, args.check, skill,
                              journals ? &journal : nullptr));
    if (journals) journals->push_back(std::move(journal));
  }
  return results;
}

// The best and the worst game of a level by score (the first of equals), as journals in `dir`.
bool WriteJournals(const std::string& dir, int id, const std::vector<GameResult>& results,
                   const std::vector<std::string>& journals) {
  if (results.empty()) return true;
  size_t best = 0, worst = 0;
  // The strict comparisons keep the first of equals: scores 5, 9, 9, 2 give best 1 and worst 3.
  // With a single game both stay 0, and the same journal is written under both names.
  for (size_t i = 1; i < results.size(); ++i) {
    if (results[i].score > results[best].score) best = i;
    if (results[i].score < results[worst].score) worst = i;
  }
  for (const auto& [name, index] : {std::pair<const char*, size_t>{"best", best}, {"worst", worst}}) {
    const std::string path = dir + "/level-" + std::to_string(id) + "-" + name + ".cfj";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << journals[index];
    // One test covers both a file that did not open and a failed write, as the stream keeps its
    // failed state until here.
    if (!out.flush()) {
      std::cerr << "corefall-sim: cannot write " << path << "\n";
      return false;
    }
  }
  return true;
}

// Adds up the games of one level into one JSON line. The ordered type prints the keys in the order
// they are set here, and `skill` is left out when it is empty.
nlohmann::ordered_json Summary(int id, const std::string& skill, const std::vector<GameResult>& results,
                               double seconds) {
  int wins = 0, losses = 0, capped = 0;
  long long landings = 0, circles = 0, lumps = 0, bombs = 0;
  std::vector<int> scores;
  std::array<int, 4> stars{};
  for (const GameResult& r : results) {
    // The flags add as 0 or 1.
    wins += r.won;
    losses += r.lost;
    capped += r.capped;
    landings += r.landings;
    circles += r.circles;
    lumps += r.lumps;
    bombs += r.bombs;
    scores.push_back(r.score);
    // Clamped because the count is an index into four places, 0 to 3 stars.
    stars[static_cast<size_t>(std::clamp(r.stars, 0, 3))] += 1;
  }
  double mean = 0;
  for (int s : scores) mean += s;
  // The lower bound of 1 keeps an empty list from dividing by zero; its mean is 0.
  mean /= static_cast<double>(std::max<size_t>(1, scores.size()));
  nlohmann::ordered_json j;
  j["level"] = id;
  if (!skill.empty()) j["skill"] = skill;
  j["games"] = results.size();
  j["wins"] = wins;
  j["losses"] = losses;
  j["capped"] = capped;
  j["landings"] = landings;
  j["circles"] = circles;
  j["lumps"] = lumps;
  j["bombs"] = bombs;
  // Rounded to one decimal: 12.34 becomes 123.4, then 123, then 12.3.
  j["score_mean"] = std::round(mean * 10) / 10;
  j["score_median"] = sim::Percentile(scores, 0.5);
  j["score_p90"] = sim::Percentile(scores, 0.9);
  j["stars"] = stars;
  // The tiny lower bound keeps a run too short to measure from dividing by zero.
  j["landings_per_second"] = std::round(static_cast<double>(landings) / std::max(seconds, 1e-9) * 10) / 10;
  return j;
}

}  // namespace

// Reads the arguments and the level file, picks the levels, then either writes a report from child
// processes or plays level by level in this process. The JSON lines go to stdout and everything
// else to stderr, so the output can be piped.
int main(int argc, char** argv) {
  Args args;
  std::string error;
  if (!ParseArgs(argc, argv, args, error)) {
    if (!error.empty()) std::cerr << "corefall-sim: " << error << "\n";
    std::cerr << Usage;
    return error.empty() ? 0 : 2;
  }
#ifndef NDEBUG
  args.check = true;  // debug builds check the board after every landing
#endif
  // The shipped level file is compiled in; --levels reads another.
  const std::string path = args.levelsFile.empty() ? "levels.xml" : args.levelsFile;
  std::string levelText;
  if (args.levelsFile.empty()) {
    levelText = engine::BundledFile("levels.xml");
  } else {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    // An empty file passes here, because the failed copy marks `text` and not `in`; it goes on to
    // the parser as empty text.
    if (!in || in.bad()) {
      std::cerr << "corefall-sim: cannot read level file " << path << "\n";
      return 1;
    }
    levelText = text.str();
  }
  // Parsed here to stop on a bad file and to list the level numbers. The games get the text
  // itself, not this result.
  const auto parsed = Assets::Scripts::Level::ParseLevelFile(levelText);
  if (!parsed.Ok()) {
    std::cerr << "corefall-sim: " << path << ": " << parsed.error << "\n";
    return 1;
  }
  std::vector<int> ids;
  for (const auto& l : parsed.levels) ids.push_back(l.LevelId);
  if (args.level != "all") {
    const int id = std::stoi(args.level);
    // An unknown level is a wrong argument, so it exits with 2, unlike an unreadable file.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
      std::cerr << "corefall-sim: there is no level " << id << " in " << path << "\n";
      return 2;
    }
    ids = {id};
  }

  if (!args.report.empty()) {
    // Every skill on every level asked for, a level to a child process, as many at once as --jobs.
    std::vector<sim::LevelRuns> runs;
    // The search always finds its level, since the ids were taken from these same parsed levels.
    for (const int id : ids)
      runs.push_back({.level = *std::find_if(parsed.levels.begin(), parsed.levels.end(),
                                             [&](const LevelDescription& l) { return l.LevelId == id; }),
                      .bySkill = {}});
    // The first function plays a level in a child and the second takes its text in the parent.
    // What a child changes in its memory does not reach the parent, so the results travel as JSON
    // text and `runs` is filled in the second function.
    const bool played = sim::ForEachInChildren(
        runs.size(), args.jobs,
        [&](size_t i) {
          nlohmann::json out;
          for (const std::string& skill : sim::Skills()) {
            const auto start = std::chrono::steady_clock::now();
            const std::vector<GameResult> results = PlayLevel(levelText, runs[i].level.LevelId, args, skill);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Stored as finished text: `out` is a plain json object, which sorts its keys, so a
            // nested summary would lose its order.
            out["lines"].push_back(Summary(runs[i].level.LevelId, skill, results, seconds).dump());
            out["games"][skill] = sim::ToJson(results);
          }
          return out.dump();
        },
        [&](size_t i, const std::string& text) {
          // Text that does not parse, such as an incomplete answer, is refused with false instead
          // of an exception.
          const nlohmann::json in = nlohmann::json::parse(text, nullptr, false);
          if (in.is_discarded()) return false;
          // Printed by the parent, so the lines of one level stay together even when several
          // levels play at once.
          for (const auto& line : in["lines"]) std::cout << line.get<std::string>() << std::endl;
          for (const std::string& skill : sim::Skills()) runs[i].bySkill[skill] = sim::FromJson(in["games"][skill]);
          return true;
        });
    if (!played) {
      std::cerr << "corefall-sim: a level's games failed\n";
      return 1;
    }
    std::string failure;
    if (!sim::WriteReport(args.report, runs, args.games, args.maxLandings, failure)) {
      std::cerr << "corefall-sim: " << failure << "\n";
      return 1;
    }
    std::cerr << "corefall-sim: wrote " << args.report << "/index.html\n";
    return 0;
  }

  // Made before any game is played, so a bad path fails at once; a folder that already exists is
  // no error.
  if (!args.journalDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(args.journalDir, ec);
    if (ec) {
      std::cerr << "corefall-sim: cannot make " << args.journalDir << ": " << ec.message() << "\n";
      return 1;
    }
  }
  for (const int id : ids) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> journals;
    // Without a journal folder the null pointer goes down to PlayOne, which then skips the
    // encoding.
    const std::vector<GameResult> results =
        PlayLevel(levelText, id, args, args.skill, args.journalDir.empty() ? nullptr : &journals);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // endl flushes, so each line can be read as soon as its level is done, even if writing the
    // journals then fails.
    std::cout << Summary(id, args.skill, results, seconds).dump() << std::endl;
    if (!args.journalDir.empty() && !WriteJournals(args.journalDir, id, results, journals)) return 1;
  }
  return 0;
}
