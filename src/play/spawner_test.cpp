// The spawner: template ranges per level, the fixed first two shapes, extensions and single
// elements, and the shape templates themselves.
#include "play/spawner.h"

#include <gtest/gtest.h>

#include <set>

#include "board/board_fixture_testing.h"
#include "play/shape_templates.h"

namespace {

using C = CellTransform;

// Asks the spawner for pieces at levels that carry nothing but an id, then checks which template
// it reports and where the cells of the piece lie. The spawner's counter decides how a shape is
// chosen: at 0 and 1 the index is fixed (8, then 6), from 2 on it is drawn from the level's range,
// so a test sets the counter to pick the phase it needs. The template table is checked by itself
// at the end, without a spawner.
struct SpawnerTest : BoardFixture {
  Assets::Scripts::Level::LevelDescription Level(int id) {
    Assets::Scripts::Level::LevelDescription d;
    d.LevelId = id;
    return d;
  }
};

TEST_F(SpawnerTest, TemplateRangePerLevel) {
  // The second number is an exclusive bound: 4 stands for indexes 0 to 3. The bound does not
  // simply grow with the level; it is 8 at level 4, 5 at level 7 and 9 at level 8.
  const std::pair<int, int> cases[] = {{0, 4}, {3, 4}, {4, 8}, {5, 7}, {7, 5}, {8, 9}, {11, 9}, {12, 10}, {40, 10}};
  for (const auto& [id, max] : cases) EXPECT_EQ(Spawner::GetMaxIndexForSpawn(Level(id)), max) << "level " << id;
}

TEST_F(SpawnerTest, EveryRunStartsWithEightThenSix) {
  for (int id : {0, 7, 12}) {
    // A copy with its counter back at 0 gives each level its own start of a run. Level 0 has a
    // range of 4, so getting 8 and 6 there also shows that the fixed shapes ignore the range.
    Spawner fresh = *spawner;
    fresh.counter = 0;
    auto* s = parts.object->AddComponent<Spawner>(fresh);
    ElementContainer* first = s->GenerateRandomShape(Level(id), 0, -15);
    EXPECT_EQ(s->LastGeneratedShapeIndex(), 8);
    EXPECT_EQ(s->LastGeneratedShapeName(), "Single");
    EXPECT_EQ(first->GetChildCoordinates(), (std::vector<C>{{0, -15}}));
    ElementContainer* second = s->GenerateRandomShape(Level(id), 0, -15);
    EXPECT_EQ(s->LastGeneratedShapeIndex(), 6);
    EXPECT_EQ(s->LastGeneratedShapeName(), "Arc");
    // Template 6 is {0,0}, {1,0}, {-1,1}; shifted by the requested (0,-15), its last cell becomes
    // (-1,-14).
    EXPECT_EQ(second->GetChildCoordinates(), (std::vector<C>{{0, -15}, {1, -15}, {-1, -14}}));
    EXPECT_EQ(s->counter, 2);
  }
}

TEST_F(SpawnerTest, LaterShapesAreDrawnFromTheLevelsRange) {
  for (const auto& [id, max] : std::vector<std::pair<int, int>>{{2, 4}, {7, 5}, {4, 8}, {8, 9}, {12, 10}}) {
    spawner->counter = 2;
    std::set<int> seen;
    // With ten equally likely indexes, the chance that a given one is missing after 200 draws is
    // 0.9^200, less than one in a billion.
    for (int i = 0; i < 200; ++i) {
      ElementContainer* shape = spawner->GenerateRandomShape(Level(id), 0, -15);
      ASSERT_NE(shape, nullptr);
      seen.insert(spawner->LastGeneratedShapeIndex());
      EXPECT_EQ(shape->gameObject()->name, spawner->LastGeneratedShapeName());
      engine::Destroy(shape->gameObject());
    }
    EXPECT_EQ(static_cast<int>(seen.size()), max) << "level " << id;
    // Together with the count above this pins the whole range: max different non-negative indexes,
    // the largest being max - 1, can only be 0 to max - 1.
    EXPECT_EQ(*seen.rbegin(), max - 1);
    Frames();
  }
}

TEST_F(SpawnerTest, TheFixedShapesStillDrawOnce) {
  // The draw happens even when a fixed index replaces it, so the random stream is the same
  // whatever the counter says.
  spawner->GenerateRandomShape(Level(5), 0, -15);
  spawner->GenerateRandomShape(Level(5), 0, -15);
  spawner->GenerateRandomShape(Level(5), 0, -15);
  const int third = spawner->LastGeneratedShapeIndex();
  // The new context restarts the random stream. Level 5 has a range of 7, so two draws are thrown
  // away for the fixed shapes and the next must equal the third shape's index.
  engine::ScopedTestContext again;
  engine::Ctx().runRandom.Range(0, 7);
  engine::Ctx().runRandom.Range(0, 7);
  EXPECT_EQ(engine::Ctx().runRandom.Range(0, 7), third);
}

TEST_F(SpawnerTest, PiecesArePlacedRelativeToTheSpawner) {
  // Moved off the origin, so that a conversion ignoring the spawner's position would fail the
  // checks below.
  parts.object->transform().localPosition = {1, 2, 0};
  ElementContainer* ext = spawner->GenerateExtension(2, -1);
  EXPECT_EQ(ext->Coords(), C(2, -1));
  EXPECT_EQ(ext->transform().position(), C(2, -1).ToWorldCoordinates({1, 2, 0}));
  const auto elements = ext->Elements();
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(elements[0]->ElementType, Element::TypeEnum::extension);

  Element* e = spawner->GenerateShapeElement(3, -2);
  EXPECT_EQ(e->Xdelta, 3);
  EXPECT_EQ(e->Ydelta, -2);
  EXPECT_EQ(e->ElementType, Element::TypeEnum::shape);
  EXPECT_EQ(e->transform().position(), C(3, -2).ToWorldCoordinates({1, 2, 0}));
  EXPECT_EQ(e->transform().localScale, CellTransform::CellElementScale);
}

TEST_F(SpawnerTest, MissingTemplatesAreReportedNotFatal) {
  // Leaves templates 0 to 4, while the first shape of a run asks for 8.
  spawner->m_shapeTemplates.resize(5);
  EXPECT_EQ(spawner->GenerateRandomShape(Level(5), 0, -15), nullptr);
  EXPECT_TRUE(engine::Ctx().log.Contains("Shape template 8 is missing"));
  spawner->m_coreExtension = nullptr;
  EXPECT_EQ(spawner->GenerateExtension(0, -1), nullptr);
}

TEST(ShapeTemplatesTest, PiecesAreConnectedHexGroupsWithDistinctNames) {
  const auto& defs = ShapeTemplates::Definitions();
  ASSERT_GE(defs.size(), 10u);
  EXPECT_EQ(defs[6].cells, (std::vector<C>{{0, 0}, {1, 0}, {-1, 1}}));
  EXPECT_EQ(defs[8].cells.size(), 1u);
  std::set<std::string> names;
  for (const auto& d : defs) {
    names.insert(d.name);
    ASSERT_GE(d.cells.size(), 1u);
    ASSERT_LE(d.cells.size(), 4u);
    // Connected: a walk from the first cell reaches every other.
    std::set<std::pair<int, int>> reached{{d.cells[0].X, d.cells[0].Y}};
    // Each round adds at least one cell as long as a connected piece is incomplete, so as many
    // rounds as cells are enough. A cell listed twice would also fail, because the set holds it
    // once.
    for (size_t round = 0; round < d.cells.size(); ++round)
      for (const C& c : d.cells)
        for (const C& n : c.GetNeighbours())
          if (reached.count({n.X, n.Y})) reached.insert({c.X, c.Y});
    EXPECT_EQ(reached.size(), d.cells.size()) << d.name;
  }
  EXPECT_EQ(names.size(), defs.size());
}

}  // namespace
