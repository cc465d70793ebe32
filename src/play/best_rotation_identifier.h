// Automatic rotation: the orientation in which a falling shape would fit best if it fell
// straight down from where it is now.
#pragma once
#include <vector>

#include "board/cell_transform.h"

class Board;
class ElementContainer;

namespace Assets::Scripts {

class BestRotationIdentifier {
 public:
  // The clockwise angle (0, 60, ..., 300) by which to turn the shape, or -1 when the board allows
  // no orientation. An orientation that would cover exactly the cells of `shouldDifferFrom` (when
  // given) is never chosen. Preference: completing a circle, then fewer free neighbours, then a
  // smaller ring sum; ties keep the smaller angle.
  static int IdentifyBestRotationAngle(const ElementContainer& activeShape, const Board& board,
                                       CellTransform fallingDirection,
                                       const std::vector<CellTransform>* shouldDifferFrom);
};

}  // namespace Assets::Scripts
