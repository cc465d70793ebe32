// Lump placement: from level 4 on, every second landing replaces the lumps on the board by two to
// four new ones spread evenly over the empty cells of one ring outside the core extensions.
#pragma once
#include <vector>

#include "board/cell_transform.h"
#include "engine/object.h"

class Board;
class ElementContainer;
namespace engine {
class Scene;
}

class LumpGenerator : public engine::Component {
 public:
  ENGINE_COMPONENT(LumpGenerator)
  static constexpr int SHAPES_TO_LAND_TO_UPDATE_LUMPS = 2;
  static constexpr int MINIMUM_RADIUS_TO_ADD_LUMP = 4;

  // Scene references. The generator stands at the board centre.
  ElementContainer* m_lumpAsset = nullptr;
  Board* m_board = nullptr;

  int _shapesSinceLastLumpUpdate = 0;
  int _lastLumpUpdateBoardAngle = 0;
  // Where the current lumps were placed, in board coordinates at that time (insertion order).
  std::vector<CellTransform> _lumps;

  // Once per landed shape, after it was saved and before circles are looked for.
  void OnShapeLanded();
  void RecreateLumps();
  int IdentifyRadiusToAddLump();
  int IdentifyNumberOfLumps(int radius);
  void CreateLump(CellTransform transform);

  // The lump template: a container whose one element is of type lump and carries the lump mark,
  // so that picture choice draws it as a hex with a lump.
  static ElementContainer* CreateLumpTemplate(engine::Scene& scene);

 private:
  int NormalizedBoardAngle() const;
};
