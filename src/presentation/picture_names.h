// The names, sizes and order of every picture the game draws, registered without art; the front
// end's art generator later re-adds the same paths with their vector art.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "engine/resources.h"
#include "board/level_description.h"

namespace PictureNames {

inline constexpr std::string_view ShapeElements = "ShapeElements";
inline constexpr std::string_view BoardParts = "BoardParts";
inline constexpr std::string_view MapElements = "MapElements";
inline constexpr std::string_view MapElementsRadius = "MapElementsRadius";  // + ring colour 0..4
inline constexpr std::string_view MapElementsLevelSelectWhite = "MapElementsLevelSelectWhite";
inline constexpr std::string_view MapElementsLevelSelectBlue = "MapElementsLevelSelectBlue";
inline constexpr std::string_view Cores = "Cores";
inline constexpr std::string_view Effects = "Effects";
inline constexpr std::string_view ActionResultFont = "ActionResultFont";
inline constexpr std::string_view Hud = "Hud";

inline constexpr int RingColours = 5;
inline constexpr int LargestZone = 12;

// Hex pictures: flat-topped, corner to corner across, flat edge to flat edge high.
inline constexpr float HexWidth = 1.1547005f;
inline constexpr float HexHeight = 1.0f;

// The 14 connection patterns up to rotation, sides in the neighbour order, picture unrotated.
inline constexpr std::array<std::string_view, 14> ConnectionPatterns{
    "000000", "100000", "110000", "101000", "100100", "111000", "110100",
    "110010", "101010", "111100", "111010", "110110", "111110", "111111"};

inline constexpr std::array<std::string_view, 4> Skins{"Turq", "Black", "Green", "Blue"};
inline constexpr std::array<std::string_view, 4> CoreNames{"Hexa1_v1", "Hexa1_v2", "Hexa7_v1", "Hexa7_v2"};

std::string SkinName(Assets::Scripts::Level::SkinType skin);
std::string CoreName(Assets::Scripts::Level::CoreType core);
// Ring colour of a ring r >= 1: rings 1 and 6 share colour 0.
inline int RingColour(int ring) { return ((ring - 1) % RingColours + RingColours) % RingColours; }
// The folder of highlighted extensions for a ring colour: "MapElementsRadius" + k.
std::string HighlightedFolder(int colour);

// Width and height of the playing-zone picture of a zone of radius `zone`.
float ZoneWidth(int zone);
float ZoneHeight(int zone);

}  // namespace PictureNames

// Registers every picture path in its folder and order, with its size and no art.
void RegisterPictureNames(engine::Resources& resources);
