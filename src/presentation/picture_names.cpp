// Picture names, sizes and order.
#include "presentation/picture_names.h"

namespace PictureNames {

std::string SkinName(Assets::Scripts::Level::SkinType skin) {
  const auto i = static_cast<size_t>(skin);
  return i < Skins.size() ? std::string(Skins[i]) : std::string();
}

std::string CoreName(Assets::Scripts::Level::CoreType core) {
  const auto i = static_cast<size_t>(core);
  return i < CoreNames.size() ? std::string(CoreNames[i]) : std::string();
}

std::string HighlightedFolder(int colour) { return std::string(MapElementsRadius) + std::to_string(colour); }

// The zone's outer cells reach 0.866 r to each side plus half a hex, and r rows up and down.
float ZoneWidth(int zone) { return 2 * 0.8660254f * static_cast<float>(zone) + HexWidth; }
float ZoneHeight(int zone) { return 2 * static_cast<float>(zone) + HexHeight; }

}  // namespace PictureNames

void RegisterPictureNames(engine::Resources& resources) {
  using namespace PictureNames;
  auto add = [&](std::string_view folder, std::string name, engine::Vector2 size) {
    engine::Sprite s;
    s.folder = std::string(folder);
    s.name = std::move(name);
    s.size = size;
    resources.AddSprite(std::move(s));
  };
  const engine::Vector2 hex{HexWidth, HexHeight};

  for (int k = 0; k < RingColours; ++k) {
    add(ShapeElements, "simple" + std::to_string(k), hex);
    add(ShapeElements, "diagonal" + std::to_string(k), hex);
    add(ShapeElements, "hex_with_lump_" + std::to_string(k), hex);
  }

  for (std::string_view skin : Skins) {
    const std::string s(skin);
    for (int n = 1; n <= LargestZone; ++n) add(BoardParts, "GameZone_" + s + "_" + std::to_string(n), {ZoneWidth(n), ZoneHeight(n)});
    add(BoardParts, s + "_Out", hex);
    add(BoardParts, s + "_Inner", hex);
    // Fitted to the screen by the background script; a portrait phone's proportions.
    add(BoardParts, s + "_Background", {9.0f, 16.0f});
  }

  std::vector<std::string> patternFolders{std::string(MapElements)};
  for (int k = 0; k < RingColours; ++k) patternFolders.push_back(HighlightedFolder(k));
  patternFolders.emplace_back(MapElementsLevelSelectWhite);
  patternFolders.emplace_back(MapElementsLevelSelectBlue);
  for (const auto& folder : patternFolders)
    for (std::string_view p : ConnectionPatterns) add(folder, std::string(p), hex);

  for (std::string_view core : CoreNames) add(Cores, std::string(core), hex);

  add(Effects, "ghost", hex);
  add(Effects, "flash", {HexWidth * 1.5f, HexHeight * 1.5f});
  add(Effects, "boom", hex);
  add(Effects, "shard", {0.5f, 0.5f});
  add(Effects, "plume", {0.9f, 1.0f});

  // The result panel's digits, named by the character.
  for (char c = '0'; c <= '9'; ++c) add(ActionResultFont, std::string(1, c), {0.62f, 1.0f});
  // HUD pieces: the popup's stars and the progress bar's stage mark.
  add(Hud, "Star", {1.0f, 1.0f});
  add(Hud, "StarEmpty", {1.0f, 1.0f});
  add(Hud, "StageMark", {1.0f, 1.0f});
}
