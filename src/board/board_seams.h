// What the board asks of the scene it lies in, declared here so that the board never includes the
// folders above it: new pieces (the spawner) and cell pictures (the sprite choice). The scene's
// wiring sets both; a board without them still keeps its store and logs where a piece is missing.
#pragma once
#include <optional>

#include "board/cell_transform.h"
#include "board/level_description.h"

namespace engine {
struct Sprite;
}
class Board;
class Element;
class ElementContainer;

namespace Assets::Scripts {

// A picture and the angle (degrees, counter-clockwise) by which to turn the element.
struct SpriteRenderInfo {
  const engine::Sprite* Sprite = nullptr;
  int RotationAngle = 0;
};

}  // namespace Assets::Scripts

// Makes the pieces the board itself places: core extensions and ring fillers.
class BoardPieceSource {
 public:
  virtual ElementContainer* GenerateExtension(int x, int y) = 0;
  virtual Element* GenerateShapeElement(int x, int y) = 0;

 protected:
  ~BoardPieceSource() = default;
};

// Chooses the pictures of the board's cells and of its skin.
class BoardPictures {
 public:
  using SkinType = Assets::Scripts::Level::SkinType;
  using CoreType = Assets::Scripts::Level::CoreType;
  // The picture for the element in a board cell; none for an empty cell or an element that is
  // neither a shape, a lump nor an extension.
  virtual std::optional<Assets::Scripts::SpriteRenderInfo> FindAppropriateSpriteForElement(const Board& board,
                                                                                           CellTransform coordinate) = 0;
  virtual Assets::Scripts::SpriteRenderInfo FindGameBoardSprite(SkinType skin, int boardSize) = 0;
  virtual Assets::Scripts::SpriteRenderInfo FindOuterHexSprite(SkinType skin) = 0;
  virtual Assets::Scripts::SpriteRenderInfo FindInnerHexSprite(SkinType skin) = 0;
  virtual const engine::Sprite* GetCoreSprite(CoreType core) = 0;

 protected:
  ~BoardPictures() = default;
};
