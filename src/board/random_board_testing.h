// Seeded random boards for tests and benchmarks: a zone filled with shape elements at a given
// density around a core with a few extensions, some lumps in the gaps, and one complete ring.
#pragma once
#include <algorithm>
#include <cstdint>
#include <random>

#include "board/board_scene_testing.h"

struct RandomBoard {
  int zone = 0;
  int ring = 0;  // the complete ring, ready to collapse
  double density = 0;
};

// Lays a random board out on the scene's (fresh) board. A density below 0 picks one per seed
// between `minDensity` and 0.95.
inline RandomBoard MakeRandomBoard(BoardTestScene& s, uint64_t seed, int zone, double density = -1,
                                   double minDensity = 0.55) {
  std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ull + 17);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  RandomBoard rb;
  rb.zone = zone;
  rb.density = density >= 0 ? density : minDensity + (0.95 - minDensity) * u(rng);
  rb.ring = 1 + static_cast<int>(rng() % static_cast<uint64_t>(zone));
  s.SetLevel(zone);
  BoardTestScene::Cells shapes, extensions, lumps;
  for (const auto& [c, cell] : s.board->Cells()) {
    const int r = c.GetCircleRadius();
    if (r == 0 || r > zone) continue;
    const double roll = u(rng);
    if (r <= 2 && roll < 0.2) {
      extensions.push_back(c);
    } else if (r == rb.ring || u(rng) < rb.density) {
      shapes.push_back(c);
    } else if (roll > 0.93) {
      lumps.push_back(c);
    }
  }
  s.PlaceExtensions(extensions);
  s.PlaceShapes(shapes);
  s.PlaceLumps(lumps);
  return rb;
}
