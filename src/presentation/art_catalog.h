// The game's generated pictures: vector art for every picture name, in the four skin palettes and
// five ring colours. No pixels here; the front end rasterises the art at the size it is shown.
#pragma once
#include <string>
#include <vector>

#include "engine/resources.h"
#include "engine/sprite.h"
#include "presentation/picture_names.h"

namespace art {

// A flat-topped hex picture: corner to corner across, and flat side to flat side.
constexpr float HexWidth = PictureNames::HexWidth;
constexpr float HexHeight = PictureNames::HexHeight;

struct SkinPalette {
  engine::Color backgroundTop, backgroundBottom, backgroundPattern;
  engine::Color zoneFill, zoneCentre, zoneRim;
  engine::Color innerFill, innerEdge, innerShine;
  engine::Color outFill, outEdge;
};

// The skins in their enumeration order: "Turq", "Black", "Green", "Blue".
const std::vector<std::string>& SkinNames();
// The palette of a skin by name; the first skin's for an unknown name.
const SkinPalette& Palette(const std::string& skin);
// Ring colour k (0..4) of shape pieces and highlighted extensions; wraps for other k.
engine::Color RingColor(int k);
// The 14 connection patterns up to rotation, in picture order.
const std::vector<std::string>& ConnectionPatterns();
// The folders that hold connection-pattern pictures, in picture order.
const std::vector<std::string>& ConnectionFolders();

// One picture: where it lives, how big it is, and its art.
struct PictureArt {
  std::string folder;
  std::string name;
  engine::Vector2 size;
  engine::VectorArt art;
};

// Choices the player makes about the art.
struct ArtOptions {
  // Each ring colour also gets its own mark inside the hex (dot, ring, triangle, stripes, star),
  // for players who cannot tell the colours apart.
  bool ringMarks = false;
};

// Every picture, in the fixed order of the picture list.
std::vector<PictureArt> BuildCatalog(const ArtOptions& options = {});

// Attaches art to every picture (adding the name when it is not registered yet; a registered
// picture keeps its id, order and size, and its art is made for that size). Bumps the resources'
// sprite generation.
void RegisterArt(engine::Resources& resources, const ArtOptions& options = {});

// Single pictures, for tools and tests.
engine::VectorArt ShapeArt(const std::string& kind, int ringColor,  // "simple", "diagonal", "hex_with_lump_"
                           bool ringMark = false);
engine::VectorArt ConnectionArt(const std::string& pattern, const std::string& folder, bool ringMark = false);
// The playing-zone field: a soft rounded hexagon of radius zoneSize + 0.5 cells (within `size`).
engine::VectorArt ZoneArt(const std::string& skin, int zoneSize, engine::Vector2 size);
engine::Vector2 ZoneSize(int zoneSize);
engine::Vector2 BackgroundSize();

}  // namespace art
