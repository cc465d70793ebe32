// The automatic-rotation choice for a falling shape above a nearly full zone-7 board: six turned
// copies of the shape dropped and scored, as every new shape, move and board turn asks.
#include <benchmark/benchmark.h>

#include "board/board_scene_testing.h"
#include "play/best_rotation_identifier.h"

namespace {

void BM_BestRotation(benchmark::State& state) {
  BoardTestScene scene;
  scene.SetLevel(7);
  BoardTestScene::Cells cells;
  for (int r = 1; r <= 6; ++r)
    for (const auto& c : CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(r))
      // A few gaps on each ring, so that the rings are not already complete.
      if ((c.X * 7 + c.Y * 3 + r) % 9 != 0) cells.push_back(c);
  scene.PlaceShapes(cells);
  ElementContainer* shape = scene.MakeShape({0, -12}, {{-1, 0}, {0, 0}, {0, 1}, {1, 1}});
  for (auto _ : state) {
    const int angle =
        Assets::Scripts::BestRotationIdentifier::IdentifyBestRotationAngle(*shape, *scene.board, {0, 1}, nullptr);
    benchmark::DoNotOptimize(angle);
  }
}
BENCHMARK(BM_BestRotation);

}  // namespace
