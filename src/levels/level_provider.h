// The level catalogue: the levels of the "levels" resource, the active level, and the player's
// best result per level in the store.
#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board/level_description.h"

namespace Assets::Scripts::Level {

// The stored form of a result, members in declared order.
void to_json(nlohmann::ordered_json& j, const LevelPlayResults& r);
void from_json(const nlohmann::ordered_json& j, LevelPlayResults& r);

class LevelProvider {
 public:
  static constexpr const char* completedLevelsStorageKey = "completedLevels";
  // Where an unreadable results text is kept when the catalogue starts over without it.
  static constexpr const char* unreadableResultsKey = "completedLevels.unreadable";
  static constexpr const char* filename = "levels";

  // A fresh deep copy of the active level on every read. Throws std::logic_error when no level is
  // active (the level file lacks level 1 and none was chosen); HasActiveLevel tells beforehand.
  static LevelDescription ActiveLevel();
  static bool HasActiveLevel();
  // Throws std::invalid_argument "Level not found!" and keeps the active level when `levelId` is
  // not loaded.
  static void SetActiveLevel(int levelId);

  // The stored records themselves, in file order; callers only read them.
  static std::vector<std::shared_ptr<const LevelDescription>> SimpleLevels();
  static std::vector<std::shared_ptr<const LevelDescription>> InfinityLevels();

  static const std::vector<LevelPlayResults>& CompletedLevelsResults();
  // Best points and best count per level, completed once completed; stored and saved at once.
  static void SaveCompletedLevelResult(const LevelPlayResults& result);

  // Changes the stored record of the active level, so every later ActiveLevel copy sees it.
  static void UpdateCurrentLevel(const std::function<void(LevelDescription&)>& action);

  // Rereads the resource. A missing or broken file logs an error and leaves no levels loaded;
  // the active level keeps the record it referred to.
  static void LoadLevels();
  // Why the last load found no levels, or empty after a good load.
  static const std::string& LoadError();

  // Authoring: writes `levels` as the level file named "levels" through the installed file writer
  // (the front end's; nothing below it touches files) and returns the text.
  using FileWriter = std::function<bool(const std::string& name, const std::string& text)>;
  static void SetFileWriter(FileWriter writer);
  static std::string SaveLevels(const std::vector<LevelDescription>& levels);
};

}  // namespace Assets::Scripts::Level
