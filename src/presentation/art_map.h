// The level map's pictures (entry badges, locks, stars, joints, fog, the map background and the
// energy icon) as vector art, registered beside the catalogue's.
#pragma once
#include "engine/resources.h"

namespace art {

namespace map {
inline constexpr const char* Folder = "LevelSelect";
inline constexpr const char* NumberBackground = "LevelSelect/LevelNumber";
inline constexpr const char* NumberShade = "LevelSelect/LevelShade";
inline constexpr const char* NumberShade2 = "LevelSelect/LevelShade2";
inline constexpr const char* LockedIcon = "LevelSelect/LevelLocked";
inline constexpr const char* LockedShade = "LevelSelect/LevelLockedShade";
inline constexpr const char* StarAchieved = "LevelSelect/StarAchieved";
inline constexpr const char* StarNotAchieved = "LevelSelect/StarNotAchieved";
inline constexpr const char* Joint = "LevelSelect/Joint";
inline constexpr const char* JointMirrored = "LevelSelect/JointMirrored";
inline constexpr const char* Background = "LevelSelect/MapBackground";
inline constexpr const char* Energy = "LevelSelect/Energy";
// Fog pictures live at "Sprites\" + name.
inline constexpr const char* FogPrefix = "Sprites\\";
}  // namespace map

// Adds (or refreshes) every map picture with its art.
void RegisterMapArt(engine::Resources& resources);

}  // namespace art
