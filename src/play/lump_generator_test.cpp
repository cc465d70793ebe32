// Lumps: when and where they are placed, their replacement after a board turn, and taking them.
#include <gtest/gtest.h>

#include <cmath>

#include "play/game_scene_testing.h"
#include "play/lump_generator.h"

namespace {

using Cells = GameTestScene::Cells;
using Step = GameTestScene::Step;

struct LumpTest : ::testing::Test, GameTestScene {
  LumpGenerator* lumps = nullptr;
  void Begin(int levelId, Cells extensions = {{1, 0}, {2, -1}}) {
    Start({.id = levelId, .zone = 7, .steps = {Step{0, extensions}, Step{500, {}}}});
    lumps = parts.lumps;
    // The level's first pieces are not part of these tests.
    engine::Destroy(controller->m_activeShape->gameObject());
    controller->m_activeShape = nullptr;
    controller->DestroyGhost();
  }
  static int IndexOn(const Cells& ring, CellTransform c) {
    return static_cast<int>(std::find(ring.begin(), ring.end(), c) - ring.begin());
  }
};

TEST_F(LumpTest, EverySecondLandingFromLevelFour) {
  Begin(4);
  lumps->OnShapeLanded();
  EXPECT_TRUE(Occupied('L').empty());
  lumps->OnShapeLanded();
  const Cells placed = Occupied('L');
  EXPECT_GE(placed.size(), 2u);
  EXPECT_LE(placed.size(), 4u);
  EXPECT_EQ(placed.size(), lumps->_lumps.size());
  for (const auto& c : placed) EXPECT_EQ(c.GetCircleRadius(), 4);  // extensions reach ring 2
  // Drawn as a hex with a lump.
  const auto* r = board->GetCell(placed[0])->CellObject()->GetComponent<engine::SpriteRenderer>();
  ASSERT_NE(r->sprite, nullptr);
  EXPECT_EQ(r->sprite->name.rfind("hex_with_lump_", 0), 0u) << r->sprite->name;
  lumps->OnShapeLanded();
  EXPECT_EQ(Occupied('L'), placed);  // the third landing changes nothing
}

TEST_F(LumpTest, LevelThreeClearsButPlacesNone) {
  Begin(3);
  lumps->_lumps = {{0, -4}};
  lumps->CreateLump({0, -4});
  ASSERT_EQ(At({0, -4}), 'L');
  lumps->OnShapeLanded();
  lumps->OnShapeLanded();
  EXPECT_TRUE(Occupied('L').empty());
  EXPECT_TRUE(lumps->_lumps.empty());
}

// With 24 empty cells on ring 4 and three lumps: step 8, start o in 0..7, lumps at F[o], F[o+8],
// F[o+16]. In general the h lumps sit m = 24 / h apart from a start below m.
TEST_F(LumpTest, EvenSpreadOverTheRing) {
  bool sawThree = false;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    GameTestScene scene(seed);
    scene.Start({.id = 5, .zone = 7, .steps = {Step{0, {{1, 0}}}, Step{500, {}}}});
    LumpGenerator* g = scene.parts.lumps;
    engine::Ctx().runRandom.Seed(seed);
    g->RecreateLumps();
    const Cells ring = Ring(4);
    const int h = static_cast<int>(g->_lumps.size());
    ASSERT_GE(h, 2);
    ASSERT_LE(h, 4);
    const float m = 24.0f / static_cast<float>(h);
    const int o = IndexOn(ring, g->_lumps[0]);
    EXPECT_LT(o, static_cast<int>(std::floor(m)));
    for (int i = 0; i < h; ++i)
      EXPECT_EQ(IndexOn(ring, g->_lumps[static_cast<size_t>(i)]), static_cast<int>(static_cast<float>(o) + m * static_cast<float>(i)));
    if (h == 3) {
      sawThree = true;
      EXPECT_EQ(IndexOn(ring, g->_lumps[1]), o + 8);
      EXPECT_EQ(IndexOn(ring, g->_lumps[2]), o + 16);
    }
  }
  EXPECT_TRUE(sawThree);
}

// Ring 4 too full goes to ring 5, then 6; with ring 6 full too, nothing is placed.
TEST_F(LumpTest, RingChoiceMovesOutwardsAndStopsAtTheZone) {
  Begin(5);
  PlaceShapes(Ring(4));
  lumps->RecreateLumps();
  ASSERT_FALSE(lumps->_lumps.empty());
  for (const auto& c : lumps->_lumps) EXPECT_EQ(c.GetCircleRadius(), 5);
  PlaceShapes(Ring(5));  // over the lumps
  PlaceShapes(Ring(6));
  lumps->RecreateLumps();
  EXPECT_TRUE(lumps->_lumps.empty());
  EXPECT_TRUE(Occupied('L').empty());
  EXPECT_EQ(lumps->IdentifyRadiusToAddLump(), 4);
  board->RemoveFromBoard({0, -4});
  PlaceExtensions({{0, -4}});
  EXPECT_EQ(lumps->IdentifyRadiusToAddLump(), 5);
}

// After one clockwise turn the lump stored at (0,-4) is looked for, and destroyed, at (4,-4).
TEST_F(LumpTest, ReplacementFollowsTheBoardTurn) {
  Begin(3);
  lumps->CreateLump({0, -4});
  lumps->_lumps = {{0, -4}};
  controller->TryRotateBoard(true);
  ASSERT_TRUE(RunUntil([&] { return !controller->BoardRotating(); }));
  ASSERT_EQ(At({4, -4}), 'L');
  lumps->RecreateLumps();
  EXPECT_EQ(At({4, -4}), '.');
  EXPECT_EQ(lumps->_lastLumpUpdateBoardAngle, 60);
}

// A falling element takes the first lump on its path; the second stays where it lies.
TEST_F(LumpTest, FallingShapeTakesOneLump) {
  Begin(3, {});
  lumps->CreateLump({0, -5});
  lumps->CreateLump({0, -3});
  SetFalling({0, -10}, {{0, 0}});
  controller->m_disableAutoRotation = true;
  DropAndLand();
  EXPECT_EQ(At({0, -5}), '.');
  EXPECT_EQ(At({0, -3}), 'L');
  EXPECT_EQ(At({0, -1}), 's');
  const auto* r = board->GetCell(CellTransform(0, -1))->CellObject()->GetComponent<engine::SpriteRenderer>();
  EXPECT_EQ(r->sprite->name.rfind("hex_with_lump_", 0), 0u) << r->sprite->name;
}

}  // namespace
