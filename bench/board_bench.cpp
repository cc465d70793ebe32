// Board store speed: the move check of a falling shape, the board-turn check and cell lookups on
// a full zone-7 board.
#include <benchmark/benchmark.h>

#include "board/board_scene_testing.h"

namespace {

// A zone-7 board whose every zone cell but the core holds a shape, and a four-cell piece.
struct FullBoard {
  BoardTestScene scene;
  ElementContainer* piece = nullptr;
  std::vector<CellTransform> spots;

  FullBoard() {
    scene.SetLevel(7);
    std::vector<CellTransform> cells;
    for (const auto& [ct, cell] : scene.board->Cells())
      if (ct.GetCircleRadius() <= 7 && !cell.Occupied()) cells.push_back(ct);
    scene.PlaceShapes(cells);
    piece = scene.MakeShape({0, -15}, {{0, 0}, {1, -1}, {1, 0}, {2, -1}});
    // Positions from high above the board down into it, across its width.
    for (int x = -9; x <= 9; ++x)
      for (int y = -15; y <= 9; ++y) spots.emplace_back(x, y);
  }
};

void BM_CanMoveContainer(benchmark::State& state) {
  FullBoard f;
  size_t i = 0, free = 0;
  const CellTransform down(0, 1);
  for (auto _ : state) {
    const CellTransform at = f.spots[i];
    f.piece->m_X = at.X;
    f.piece->m_Y = at.Y;
    free += f.scene.board->CanMoveContainer(*f.piece, down) ? 1 : 0;
    if (++i == f.spots.size()) i = 0;
  }
  benchmark::DoNotOptimize(free);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CanMoveContainer);

void BM_CanRotateBoard(benchmark::State& state) {
  FullBoard f;
  f.piece->m_X = 0;
  f.piece->m_Y = -12;
  bool ok = false;
  for (auto _ : state) {
    ok = f.scene.board->CanRotateBoard(*f.piece, 60);
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CanRotateBoard);

void BM_GetCellElementOverZone(benchmark::State& state) {
  FullBoard f;
  std::vector<CellTransform> zone;
  for (const auto& [ct, cell] : f.scene.board->Cells())
    if (ct.GetCircleRadius() <= 7) zone.push_back(ct);
  for (auto _ : state) {
    int shapes = 0;
    for (const auto& c : zone) shapes += f.scene.board->OccupiedByShape(c) ? 1 : 0;
    benchmark::DoNotOptimize(shapes);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * zone.size()));
}
BENCHMARK(BM_GetCellElementOverZone);

}  // namespace
