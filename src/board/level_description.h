// Level records: one level's zone, core, skin, fall speed, staged board changes and star
// thresholds, and the result record of a played level.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "board/cell_transform.h"

namespace Assets::Scripts::Level {

enum class LevelType : int { Simple = 0, Infinite = 1 };
enum class CoreType : int { Hexa1_v1 = 0, Hexa1_v2 = 1, Hexa7_v1 = 2, Hexa7_v2 = 3 };
enum class SkinType : int { Turq = 0, Black = 1, Green = 2, Blue = 3 };
enum class LevelChangeOperation : int { Add = 0, Remove = 1 };

// One cell of a change step, in board coordinates at board angle 0.
struct LevelElementChangeInfo {
  CellTransform Transform;
  LevelChangeOperation Operation = LevelChangeOperation::Add;

  int X() const { return Transform.X; }
  int Y() const { return Transform.Y; }
  void SetX(int x) { Transform.X = x; }
  void SetY(int y) { Transform.Y = y; }
  LevelElementChangeInfo Clone() const { return *this; }
  bool operator==(const LevelElementChangeInfo&) const = default;
};

struct LevelPlayResults {
  int LevelId = 0;
  int PointsCollected = 0;
  int HexesCleaned = 0;
  bool Completed = false;
  bool operator==(const LevelPlayResults&) const = default;
};

}  // namespace Assets::Scripts::Level

// One staged change of the board: applied once more than `ElementsToClean` elements are cleaned
// (the first step when the level starts).
struct LevelChangeStep {
  bool ChangeApplied = false;  // run-time mark; copies start false
  int ElementsToClean = 0;
  std::vector<Assets::Scripts::Level::LevelElementChangeInfo> Changes;

  LevelChangeStep Clone() const;
  bool operator==(const LevelChangeStep&) const = default;
};

struct GoldStarsDetail {
  int TwoStarsPoints = 0;
  int ThreeStarsPoints = 0;
  GoldStarsDetail Clone() const { return *this; }
  bool operator==(const GoldStarsDetail&) const = default;
};

namespace Assets::Scripts::Level {

struct LevelDescription {
  static constexpr int TutorialLevelId = 0;
  static constexpr int Tutorial2LevelId = 1;

  int LevelId = 0;
  std::optional<std::string> LeaderboardId;  // absent or empty: no leaderboard
  std::optional<std::string> Name;
  LevelType Type = LevelType::Simple;
  int GameZoneSize = 0;
  CoreType Core = CoreType::Hexa1_v1;
  SkinType Skin = SkinType::Turq;
  float InitialDownTimeInterval = 0;  // seconds; 0 means 0.6
  std::vector<LevelChangeStep> ChangeSteps;
  std::vector<int> ElementPriceAtRadius;
  GoldStarsDetail GoldStarsInfo;

  // The largest ElementsToClean over the steps: the full scale of the progress bar.
  int TotalElementsRequired() const;
  // HexesCleaned over the ElementsToClean of the last step in list order.
  float GetNormalizedLevelCompleteness(const LevelPlayResults& results) const;
  LevelDescription Clone() const;
  bool operator==(const LevelDescription&) const = default;
};

}  // namespace Assets::Scripts::Level
