// Picture choice for board cells.
#include "presentation/sprite_identifier.h"

#include <algorithm>

#include "board/board.h"
#include "engine/context.h"
#include "presentation/picture_names.h"

namespace Assets::Scripts {

namespace {
using Type = Element::TypeEnum;
}  // namespace

// Fills the caller's cache on the first call and returns a reference into it, so the reference
// lives as long as that member. Even an empty result engages the optional, so a folder that gave
// no pictures isn't asked for again.
const SpriteIdentifier::SpriteSet& SpriteIdentifier::Load(std::optional<SpriteSet>& cache, const std::string& folder) {
  if (!cache) cache = engine::Ctx().resources.LoadAll(folder);
  return *cache;
}

const SpriteIdentifier::SpriteSet& SpriteIdentifier::GetShapeSprites() {
  return Load(shapeSprites, std::string(PictureNames::ShapeElements));
}
const SpriteIdentifier::SpriteSet& SpriteIdentifier::GetBoardPartsSprites() {
  return Load(boardSprites, std::string(PictureNames::BoardParts));
}
const SpriteIdentifier::SpriteSet& SpriteIdentifier::GetMapElementSprites() {
  return Load(mapElementsSprites, std::string(PictureNames::MapElements));
}
const SpriteIdentifier::SpriteSet& SpriteIdentifier::GetCoreSprites() {
  return Load(coreSprites, std::string(PictureNames::Cores));
}
const SpriteIdentifier::SpriteSet& SpriteIdentifier::GetLevelSelectWhiteMapElementSprites() {
  return Load(levelSelectMapWhiteElementSprites, std::string(PictureNames::MapElementsLevelSelectWhite));
}
const SpriteIdentifier::SpriteSet& SpriteIdentifier::GetLevelSelectBlueMapElementSprites() {
  return Load(levelSelectMapBlueElementSprites, std::string(PictureNames::MapElementsLevelSelectBlue));
}
// Same load-once rule, kept per colour in a map because each ring colour has its own folder.
// References handed out earlier survive later insertions, as std::map doesn't move its nodes.
const SpriteIdentifier::SpriteSet& SpriteIdentifier::GetHighlightedMapElementSprites(int colour) {
  auto it = highlightedMapElementSprites.find(colour);
  if (it == highlightedMapElementSprites.end())
    it = highlightedMapElementSprites
             .emplace(colour, engine::Ctx().resources.LoadAll(PictureNames::HighlightedFolder(colour)))
             .first;
  return it->second;
}

// Exact, case-sensitive match; null entries are skipped, and a null result means no picture has
// that name.
const engine::Sprite* SpriteIdentifier::FindSpriteByName(const std::string& name, const SpriteSet& sprites) {
  for (const auto* s : sprites)
    if (s && s->name == name) return s;
  return nullptr;
}

// Digit j of a picture's name describes side (r + j) % 6 after r turns of 60 degrees. With sides 0
// and 4 connected, "101000" fits at r = 4: its digits 0 and 2 land on sides 4 and 0, giving 240
// degrees.
SpriteRenderInfo SpriteIdentifier::FindSpriteForCoreExtension(const std::array<bool, 6>& neighbours,
                                                              const SpriteSet& sprites) {
  const auto n = std::count(neighbours.begin(), neighbours.end(), true);
  for (const auto* s : sprites) {
    // A turn can't change how many sides connect, so a different count of '1' rules a picture out
    // early. The count runs over the whole name, so a suffix after the six digits must not contain
    // a '1'. The length check keeps the indexing below in range.
    if (!s || std::count(s->name.begin(), s->name.end(), '1') != n || s->name.size() < 6) continue;
    for (int r = 0; r < 6; ++r) {
      bool match = true;
      for (int j = 0; j < 6 && match; ++j) {
        const char c = s->name[static_cast<size_t>(j)];
        const bool side = neighbours[static_cast<size_t>((r + j) % 6)];
        // A character other than '0' or '1' matches neither case, so such a picture is never
        // chosen.
        match = (c == '1' && side) || (c == '0' && !side);
      }
      if (match) return {s, 60 * r};
    }
  }
  return {};
}

// The pattern records which neighbours are extensions; shapes beside the cell don't count as
// connections. The ring's state then decides only which folder the pattern is looked up in,
// highlighted or plain.
SpriteRenderInfo SpriteIdentifier::FindSpriteForCoreExtension(const Board& board, CellTransform element) {
  std::array<bool, 6> pattern{};
  const auto neighbours = element.GetNeighbours();
  for (size_t i = 0; i < 6; ++i) {
    const Element* e = board.GetCellElement(neighbours[i]);
    pattern[i] = e && e->ElementType == Type::extension;
  }
  const int r = element.GetCircleRadius();
  // Stays true only if each neighbour along the ring holds a shape; an empty cell or an extension
  // there clears it.
  bool sameRingShapes = true;
  for (const auto& n : element.GetNeighboursOnCurRadius()) {
    const Element* e = board.GetCellElement(n);
    if (!e || e->ElementType != Type::shape) {
      sameRingShapes = false;
      break;
    }
  }
  double fill = 0;
  // Ring r has 6 * r cells, so the centre, with r = 0, must skip the division.
  if (r > 0) {
    int filled = 0;
    for (const auto& c : CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(r)) {
      const Element* e = board.GetCellElement(c);
      if (e && (e->ElementType == Type::shape || e->ElementType == Type::extension)) ++filled;
    }
    fill = static_cast<double>(filled) / static_cast<double>(6 * r);
  }
  // Exactly 40 % already lights up: 12 of 30 cells on ring 5. A full ring drops back to plain
  // unless both ring neighbours are shapes.
  if ((fill >= 0.4 && fill < 1.0) || sameRingShapes)
    return FindSpriteForCoreExtension(pattern, GetHighlightedMapElementSprites(PictureNames::RingColour(r)));
  return FindSpriteForCoreExtension(pattern, GetMapElementSprites());
}

std::string SpriteIdentifier::ShapePictureName(CellTransform coordinate, bool lump) {
  const std::string colour = std::to_string(PictureNames::RingColour(coordinate.GetCircleRadius()));
  return lump ? "hex_with_lump_" + colour : (coordinate.IsDiagonal() ? "diagonal" : "simple") + colour;
}

// A straight piece has opposite ring neighbours, so the lower index is enough: 1 and 4 give 60
// degrees. With no neighbour on the ring the angle is 0.
int SpriteIdentifier::ShapeRotationAngle(CellTransform coordinate) {
  // Indices, in neighbour order, of the neighbours on the cell's own ring.
  const int ring = coordinate.GetCircleRadius();
  std::vector<int> same;
  const auto neighbours = coordinate.GetNeighbours();
  for (int i = 0; i < 6; ++i)
    if (neighbours[static_cast<size_t>(i)].GetCircleRadius() == ring) same.push_back(i);
  int index = 0;
  if (coordinate.IsDiagonal() && same.size() == 2) {
    const int c = same[0], i = same[1];
    // Corner neighbours sit two places apart, and the later one going round sets the angle. 2 and
    // 4 give 4, so 240; 1 and 5 differ by 4 because the pair wraps past 0, so the later one is 1,
    // giving 60.
    index = (i - c == 2) ? i : c;
  } else if (!same.empty()) {
    index = same[0];
  }
  return 60 * index;
}

// No value means the cell has no element. An element whose picture is missing still gives a value,
// with a null Sprite. Lump carriers keep angle 0.
std::optional<SpriteRenderInfo> SpriteIdentifier::FindSpriteForShape(const Board& board, CellTransform coordinate) {
  const Element* e = board.GetCellElement(coordinate);
  if (!e) return std::nullopt;
  SpriteRenderInfo info{FindSpriteByName(ShapePictureName(coordinate, e->HaveLump()), GetShapeSprites()), 0};
  if (!e->HaveLump()) info.RotationAngle = ShapeRotationAngle(coordinate);
  return info;
}

std::optional<SpriteRenderInfo> SpriteIdentifier::FindAppropriateSpriteForElement(const Board& board,
                                                                                  CellTransform coordinate) {
  const Element* e = board.GetCellElement(coordinate);
  if (!e) return std::nullopt;
  // Lump elements share the shape rule, while the core and other types get no value here.
  switch (e->ElementType) {
    case Type::shape:
    case Type::lump:
      return FindSpriteForShape(board, coordinate);
    case Type::extension:
      return FindSpriteForCoreExtension(board, coordinate);
    default:
      return std::nullopt;
  }
}

const engine::Sprite* SpriteIdentifier::GetCoreSprite(CoreType core) {
  return FindSpriteByName(PictureNames::CoreName(core), GetCoreSprites());
}

// An unknown name gives a null Sprite rather than an error, so callers must check it, for instance
// for a board size without a picture.
SpriteRenderInfo SpriteIdentifier::BoardPart(const std::string& name) {
  return {FindSpriteByName(name, GetBoardPartsSprites()), 0};
}

SpriteRenderInfo SpriteIdentifier::FindGameBoardSprite(SkinType skin, int boardSize) {
  return BoardPart("GameZone_" + PictureNames::SkinName(skin) + "_" + std::to_string(boardSize));
}
SpriteRenderInfo SpriteIdentifier::FindOuterHexSprite(SkinType skin) {
  return BoardPart(PictureNames::SkinName(skin) + "_Out");
}
SpriteRenderInfo SpriteIdentifier::FindInnerHexSprite(SkinType skin) {
  return BoardPart(PictureNames::SkinName(skin) + "_Inner");
}
SpriteRenderInfo SpriteIdentifier::FindBackgroundSprite(SkinType skin) {
  return BoardPart(PictureNames::SkinName(skin) + "_Background");
}

}  // namespace Assets::Scripts
