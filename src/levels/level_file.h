// The level file: reads the XML list of levels (root "Levels") into records and writes records
// back in the same format.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "board/level_description.h"

namespace Assets::Scripts::Level {

// Bounds on what the reader accepts, so a broken or hostile file fails with a message instead of
// exhausting memory. The format itself nests six elements deep.
inline constexpr std::size_t MaxLevelFileBytes = 4u * 1024u * 1024u;
inline constexpr int MaxLevelFileDepth = 16;
// Counts and ranges a level file must keep to: a file that parses but asks for more than the
// game can hold is refused like a malformed one.
inline constexpr int MaxLevels = 5000;
inline constexpr int MaxChangeSteps = 5000;
inline constexpr int MaxChangesPerStep = 2000;
inline constexpr int MaxElementsToClean = 1'000'000;
inline constexpr int MaxStarPoints = 1'000'000'000;
inline constexpr float MinFallInterval = 0.0f;  // seconds per cell; the shipped level 0 uses 0
inline constexpr float MaxFallInterval = 60.0f;

// Either the levels in file order, or the reason the whole file was refused (then `levels` is
// empty). The error names the level, the element or attribute and the offending text; callers
// prefix the file's name.
struct LevelFileResult {
  std::vector<LevelDescription> levels;
  std::string error;
  bool Ok() const { return error.empty(); }
};

LevelFileResult ParseLevelFile(std::string_view text);

// The whole file: declaration, root "Levels", members in their declared order, two-space indent.
std::string WriteLevelFile(const std::vector<LevelDescription>& levels);

}  // namespace Assets::Scripts::Level
