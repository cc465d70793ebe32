// The balance report: one HTML page of charts drawn as plain SVG (win rate per level and skill,
// score spreads against the star thresholds, the casual bot's stars, landings per game), a table,
// and the thresholds that the casual bot's wins suggest, also as JSON beside the page.
#pragma once
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board/level_description.h"

namespace sim {

struct GameResult {
  bool won = false, lost = false, capped = false;
  int landings = 0, circles = 0, lumps = 0, bombs = 0, score = 0, stars = 0;
};

struct LevelRuns {
  Assets::Scripts::Level::LevelDescription level;
  std::map<std::string, std::vector<GameResult>> bySkill;
};

// The skills the report plays, weakest first.
const std::vector<std::string>& Skills();

double Percentile(std::vector<int> v, double p);

nlohmann::json ToJson(const std::vector<GameResult>& games);
std::vector<GameResult> FromJson(const nlohmann::json& games);

// Runs work(i) for i below n in child processes, at most `jobs` at once, and hands each child's
// text to take(i, text) in the parent in order of i. False when a child fails or take refuses.
bool ForEachInChildren(size_t n, int jobs, const std::function<std::string(size_t)>& work,
                       const std::function<bool(size_t, const std::string&)>& take);

// Writes DIR/index.html and DIR/thresholds.json; false with `error` set when it cannot.
bool WriteReport(const std::string& dir, const std::vector<LevelRuns>& runs, int games, int maxLandings,
                 std::string& error);

}  // namespace sim
