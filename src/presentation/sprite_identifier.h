// Picture choice for board cells: connection patterns matched up to rotation, ring colours for
// shape pieces, and the skin and core pictures of the board.
#pragma once
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/board_seams.h"
#include "board/cell_transform.h"
#include "engine/object.h"
#include "engine/sprite.h"
#include "board/level_description.h"

class Board;

namespace Assets::Scripts {

// The board's pictures (BoardPictures), and the level map's.
class SpriteIdentifier : public engine::Component, public BoardPictures {
 public:
  ENGINE_COMPONENT(SpriteIdentifier)
  using SpriteSet = std::vector<const engine::Sprite*>;
  using SkinType = Level::SkinType;
  using CoreType = Level::CoreType;

  std::optional<SpriteRenderInfo> FindAppropriateSpriteForElement(const Board& board, CellTransform coordinate) override;
  // The first picture of `sprites` whose pattern equals `neighbours` turned by 60 r degrees.
  static SpriteRenderInfo FindSpriteForCoreExtension(const std::array<bool, 6>& neighbours, const SpriteSet& sprites);
  SpriteRenderInfo FindSpriteForCoreExtension(const Board& board, CellTransform element);
  std::optional<SpriteRenderInfo> FindSpriteForShape(const Board& board, CellTransform coordinate);
  // The shape piece picture for a cell ("simple", "diagonal" or "hex_with_lump_" and the ring's
  // colour) and the angle that lays it along its ring, or bent at a ring corner.
  static std::string ShapePictureName(CellTransform coordinate, bool lump);
  static int ShapeRotationAngle(CellTransform coordinate);

  const engine::Sprite* GetCoreSprite(CoreType core) override;
  SpriteRenderInfo FindGameBoardSprite(SkinType skin, int boardSize) override;
  SpriteRenderInfo FindOuterHexSprite(SkinType skin) override;
  SpriteRenderInfo FindInnerHexSprite(SkinType skin) override;
  SpriteRenderInfo FindBackgroundSprite(SkinType skin);
  static const engine::Sprite* FindSpriteByName(const std::string& name, const SpriteSet& sprites);

  // Picture sets, loaded from their folders on first use.
  const SpriteSet& GetShapeSprites();
  const SpriteSet& GetBoardPartsSprites();
  const SpriteSet& GetMapElementSprites();
  const SpriteSet& GetHighlightedMapElementSprites(int colour);
  const SpriteSet& GetCoreSprites();
  const SpriteSet& GetLevelSelectWhiteMapElementSprites();
  const SpriteSet& GetLevelSelectBlueMapElementSprites();

 private:
  static const SpriteSet& Load(std::optional<SpriteSet>& cache, const std::string& folder);
  SpriteRenderInfo BoardPart(const std::string& name);

  std::optional<SpriteSet> levelSelectMapWhiteElementSprites;
  std::optional<SpriteSet> levelSelectMapBlueElementSprites;
  std::optional<SpriteSet> mapElementsSprites;
  std::map<int, SpriteSet> highlightedMapElementSprites;
  std::optional<SpriteSet> shapeSprites;
  std::optional<SpriteSet> boardSprites;
  std::optional<SpriteSet> coreSprites;
};

}  // namespace Assets::Scripts
