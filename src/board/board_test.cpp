// The board store: layout and order, staged changes, queries, movement checks and writes.
#include "board/board.h"

#include <gtest/gtest.h>

#include "board/board_fixture_testing.h"
#include "board/orthographic_size_calculator.h"

namespace {

using C = CellTransform;
using Type = Element::TypeEnum;

// The index of a cell in Cells() doubles as its slot, so the order (X first, then Y within equal
// X) is part of the contract: (0,5) comes before (1,-7). The strict comparison also rules out a
// cell stored twice.
TEST_F(BoardFixture, StoreIsInCreationOrderAndCoversTheZone) {
  SetLevel(7);
  const auto cells = board->Cells();
  ASSERT_FALSE(cells.empty());
  for (size_t i = 1; i < cells.size(); ++i) {
    const C a = cells[i - 1].first, b = cells[i].first;
    EXPECT_TRUE(a.X < b.X || (a.X == b.X && a.Y < b.Y)) << a.ToString() << " before " << b.ToString();
  }
  for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(board->SlotOf(cells[i].first), static_cast<int>(i));
  // Every zone cell is in the store; nothing beyond the bounds is.
  for (int x = -7; x <= 7; ++x)
    for (int y = -7; y <= 7; ++y)
      if (C(x, y).GetCircleRadius() <= 7) {
        // The radius test cuts the square of candidates down to the hexagonal zone: (7,7) has
        // radius (7 + 7 + 14) / 2 = 14 and is passed over, while (7,-7) has radius 7 and must be
        // stored.
        EXPECT_TRUE(board->ContainsCellTransform({x, y})) << C(x, y).ToString();
      }
  EXPECT_FALSE(board->ContainsCellTransform({13, 0}));
  EXPECT_FALSE(board->ContainsCellTransform({0, 21}));
  EXPECT_EQ(board->GetCell(C(40, -40)), nullptr);
  // X is held to the horizontal bound, but Y and Z both to the vertical one, since in a column off
  // the middle either of the two can be the larger.
  for (const auto& [ct, cell] : cells) {
    EXPECT_LE(std::abs(ct.X), board->m_boardSizeX);
    EXPECT_LE(std::abs(ct.Y), board->m_boardSizeY);
    EXPECT_LE(std::abs(ct.GetZ()), board->m_boardSizeY);
  }
}

// With a zone of 3 the two samples fall on different sides of its edge: (1,-3) has radius (1 + 3 +
// 2) / 2 = 3 and is inner, (2,-6) has radius (2 + 6 + 4) / 2 = 6 and is outer. Cells beyond the
// zone are thus still in the store, with another picture.
TEST_F(BoardFixture, LayoutCellsCoreAndDepths) {
  SetLevel(3);
  const Cell* inner = board->GetCell(C(1, -3));
  const Cell* outer = board->GetCell(C(2, -6));
  ASSERT_TRUE(inner && outer);
  EXPECT_EQ(inner->CellIcon()->name, "Board cell x = 1, y = -3");
  EXPECT_EQ(inner->CellIcon()->GetComponent<engine::SpriteRenderer>()->sprite->name, "Turq_Inner");
  EXPECT_EQ(outer->CellIcon()->GetComponent<engine::SpriteRenderer>()->sprite->name, "Turq_Out");
  EXPECT_FLOAT_EQ(inner->CellIcon()->transform().position().z, 1.0f);
  // World y is -0.5 * X - Y, here -0.5 + 3 = 2.5.
  EXPECT_NEAR(inner->CellIcon()->transform().position().y, 2.5f, 1e-5);
  EXPECT_FALSE(inner->Occupied());

  const Cell* centre = board->GetCell(C(0, 0));
  ASSERT_TRUE(centre && centre->Occupied());
  EXPECT_EQ(centre->CellObject()->name, "Core Cell");
  EXPECT_EQ(centre->GetElement()->ElementType, Type::core);
  // The core lies at depth -5 while the cell icons lie at 1, so the two layers do not share a
  // depth.
  EXPECT_FLOAT_EQ(centre->CellObject()->transform().position().z, -5.0f);
  EXPECT_EQ(centre->CellObject()->GetComponent<engine::SpriteRenderer>()->sprite->name, "Hexa1_v1");
  EXPECT_EQ(board->m_gameFieldRenderer->sprite->name, "GameZone_Turq_3");
  EXPECT_EQ(Occupied('C'), (Cells{{0, 0}}));
}

TEST_F(BoardFixture, StoreFollowsTheCameraBounds) {
  // A camera 4 units high with a 9:16 screen: |x| <= 4 * 0.5625 + 2, |y| <= 6.
  camera->orthographicSize = 4;
  auto lvl = MakeLevel(1);
  board->m_camera = nullptr;  // no sizing for the level: keep the small camera
  scene->mainCamera = camera;
  // The small camera has to be in place before this call, because the level's cells are chosen
  // from its bounds.
  board->SetLevel(lvl, false);
  for (const auto& [ct, cell] : board->Cells()) {
    const auto p = ct.ToWorldCoordinates({});
    EXPECT_LE(std::fabs(p.x), 4.25f);
    EXPECT_LE(std::fabs(p.y), 6.0f);
  }
  // Cells (0,-6) and (0,-7) have their centres at y = 6 and y = 7, so the first sits exactly on
  // the limit and is kept. The limit includes its edge.
  EXPECT_TRUE(board->ContainsCellTransform({0, -6}));
  EXPECT_FALSE(board->ContainsCellTransform({0, -7}));
  // The side limit is 4.25 units: column 4 is at 4 * 0.866 = 3.46 and fits, column 5 is at 4.33
  // and does not.
  EXPECT_TRUE(board->ContainsCellTransform({4, -2}));
  EXPECT_FALSE(board->ContainsCellTransform({5, -2}));
}

// A level's later steps must stay unapplied after loading, and each step carries its own
// ChangeApplied flag as the record of that. The flag has to change together with the cells, which
// is why both are checked each time.
TEST_F(BoardFixture, NormalModeAppliesOnlyTheFirstStep) {
  SetLevel(5, {{{0, -1}, {1, -1}}, {{0, -2}}});
  EXPECT_EQ(Occupied('E'), (Cells{{0, -1}, {1, -1}}));
  EXPECT_TRUE(level->ChangeSteps[0].ChangeApplied);
  EXPECT_FALSE(level->ChangeSteps[1].ChangeApplied);
  // The play loop applies a later step itself.
  engine::StartSequence(parts.object, board->ApplyLevelChanges({&level->ChangeSteps[1]}, false));
  // The second step adds to what the first one left. With effects off it is finished when
  // StartSequence returns, so no frames are needed before the check.
  EXPECT_EQ(Occupied('E'), (Cells{{0, -2}, {0, -1}, {1, -1}}));
  EXPECT_TRUE(level->ChangeSteps[1].ChangeApplied);
}

// The last argument of SetLevel selects build mode, where loading applies the later steps too and
// marks each of them as done.
TEST_F(BoardFixture, BuildModeAppliesEveryStep) {
  SetLevel(5, {{{0, -1}}, {{0, -2}}, {{3, 0}}}, true);
  EXPECT_EQ(Occupied('E'), (Cells{{0, -2}, {0, -1}, {3, 0}}));
  for (const auto& s : level->ChangeSteps) EXPECT_TRUE(s.ChangeApplied);
}

// An empty step list is logged but does not stop the load: the core is still placed and the board
// can be used.
TEST_F(BoardFixture, LevelWithoutStepsIsPlayedOnTheBareCore) {
  auto lvl = MakeLevel(4);
  lvl->ChangeSteps.clear();
  board->SetLevel(lvl, false);
  EXPECT_TRUE(engine::Ctx().log.Contains("has no change steps"));
  EXPECT_EQ(Occupied('C'), (Cells{{0, 0}}));
  EXPECT_TRUE(Occupied('E').empty());
}

// Steps are written in the coordinates of the unturned board. After two clockwise turns the change
// at (0,-2) must go through (2,-2) to (2,0), or it would land on the wrong side of the contents
// already there.
TEST_F(BoardFixture, StagedChangesFollowTheBoardAngle) {
  SetLevel(5);
  engine::StartSequence(parts.object, board->RotateBoard(true, 0));
  engine::StartSequence(parts.object, board->RotateBoard(true, 0));
  ASSERT_EQ(board->Angle(), 120);
  LevelChangeStep step;
  step.Changes.push_back({{0, -2}, Assets::Scripts::Level::LevelChangeOperation::Remove});
  engine::StartSequence(parts.object, board->ApplyLevelChanges({&step}, false));
  // Every change adds, whatever its operation.
  EXPECT_EQ(Occupied('E'), (Cells{{2, 0}}));
}

// Changes with effects run one after another. An element reaches its cell when its own animation
// has ended, and the next animation starts after that.
TEST_F(BoardFixture, ChangesWithEffectsWaitForTheAnimation) {
  SetLevel(5);
  int started = 0;
  board->m_newElementAnimation = [&](ElementContainer&, Board&) -> engine::Sequence {
    // Counted before the wait, so that the number tells how many animations have begun, not how
    // many have ended.
    ++started;
    co_await engine::WaitSeconds(0.5);
  };
  LevelChangeStep step;
  step.Changes.push_back({{0, -2}, {}});
  step.Changes.push_back({{0, -3}, {}});
  auto h = engine::StartSequence(parts.object, board->ApplyLevelChanges({&step}, true));
  // One animation is running and its cell is still empty: code that reads the board during the
  // effect does not see the new element yet.
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(Occupied('E').empty());
  // Frames enough to outlast one half-second wait but not two, so the test stops between the two
  // changes.
  Frames(31);
  EXPECT_EQ(started, 2);
  EXPECT_EQ(Occupied('E'), (Cells{{0, -2}}));
  Frames(31);
  EXPECT_TRUE(h.Done());
  EXPECT_EQ(Occupied('E'), (Cells{{0, -3}, {0, -2}}));
  // The step is marked as applied by the time both of its changes are on the board.
  EXPECT_TRUE(step.ChangeApplied);
}

// Angle() adds up turns without wrapping, while the normalized angle drops whole circles and keeps
// the sign, so -60 does not become 300.
TEST_F(BoardFixture, NormalizedAngleKeepsTheSign) {
  SetLevel(3);
  engine::StartSequence(parts.object, board->RotateBoard(false, 0));
  EXPECT_EQ(board->Angle(), -60);
  EXPECT_EQ(board->GetNormalizedAngle(), -60);
  // Seven clockwise turns from -60 give -60 + 420 = 360, a full circle that normalizes to 0.
  for (int i = 0; i < 7; ++i) engine::StartSequence(parts.object, board->RotateBoard(true, 0));
  EXPECT_EQ(board->Angle(), 360);
  EXPECT_EQ(board->GetNormalizedAngle(), 0);
}

// Questions about an empty cell, or about one off the board, get a plain false or null and no
// error, so callers may ask without checking the cell first.
TEST_F(BoardFixture, QueriesByCellAndByPoint) {
  SetLevel(5);
  PlaceShapes({{1, -2}});
  PlaceExtensions({{0, -1}});
  PlaceLumps({{2, -2}});
  EXPECT_TRUE(board->OccupiedByShape({1, -2}));
  EXPECT_FALSE(board->OccupiedByShape({0, -1}));
  EXPECT_FALSE(board->OccupiedByShape({50, 0}));
  // The cell matches if its element is of one of the listed types. The lump below fails the same
  // list, and an empty cell fails whatever list is given.
  EXPECT_TRUE(board->IsOccupiedByElementOfType({0, -1}, {Type::shape, Type::extension}));
  EXPECT_FALSE(board->IsOccupiedByElementOfType({2, -2}, {Type::shape, Type::extension}));
  EXPECT_FALSE(board->IsOccupiedByElementOfType({3, -3}, std::vector<Type>{Type::lump}));
  EXPECT_EQ(board->GetCellElement({2, -2})->ElementType, Type::lump);
  EXPECT_EQ(board->GetCellElement({3, -3}), nullptr);
  const auto shapes = board->GetElementsOfType(Type::shape);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].first, C(1, -2));
  EXPECT_EQ(shapes[0].second, board->GetCell(C(1, -2)));

  // The point is moved by (0.1, 0.1), about 0.14 units from the centre and so inside the 0.2 that
  // InCell allows.
  const auto hit = board->GetCell(C(1, -2).ToWorldCoordinates({}) + engine::Vector3{0.1f, 0.1f, 0});
  ASSERT_TRUE(hit.first);
  EXPECT_EQ(*hit.first, C(1, -2));
  EXPECT_EQ(hit.second, board->GetCell(C(1, -2)));
  // The point is about half a unit from the centres of both (0,0) and (1,-1). The circles that
  // count as a hit do not fill the plane, so a caller must expect a point that belongs to no cell.
  const auto miss = board->GetCell(engine::Vector3{0.43f, 0.25f, 0});  // between two cells
  EXPECT_FALSE(miss.first);
  EXPECT_EQ(miss.second, nullptr);
}

// CanMove takes a cell and a shift and judges the cell they add up to. Shapes, extensions and the
// core block it; lumps, empty cells and places off the board do not.
TEST_F(BoardFixture, MovesPassLumpsAndLeaveTheBoard) {
  SetLevel(5);
  PlaceExtensions({{0, -1}});
  PlaceLumps({{0, -2}});
  PlaceShapes({{1, -2}});
  EXPECT_TRUE(board->CanMove({0, -3}, {0, 1}));   // onto the lump
  EXPECT_FALSE(board->CanMove({0, -2}, {0, 1}));  // onto the extension
  EXPECT_FALSE(board->CanMove({1, -3}, {0, 1}));  // onto the shape
  EXPECT_FALSE(board->CanMove({0, -1}, {0, 1}));  // onto the core
  EXPECT_TRUE(board->CanMove({0, -40}, {0, 1}));  // off the board
  EXPECT_TRUE(board->CanMove({0, -5}, {0, 1}));

  auto* pair = MakeShape({0, -4}, {{0, 0}, {1, 0}});  // cells (0,-4) and (1,-4)
  // The pair would come to (0,-3) and (1,-3), both empty. The container is asked about before it
  // moves, since Move itself is called here with no answer from the board.
  EXPECT_TRUE(board->CanMoveContainer(*pair, {0, 1}));
  pair->Move({0, 1});
  // One blocked cell is enough to stop the whole container: (0,-3) could go onto the lump at
  // (0,-2), but its partner meets the shape.
  EXPECT_FALSE(board->CanMoveContainer(*pair, {0, 1}));  // (1,-3) -> (1,-2) holds a shape
  // Moving left takes the cell at (1,-3) to (0,-3), where the pair itself now stands. A shape in
  // flight is not in the store, so it does not block itself.
  EXPECT_TRUE(board->CanMoveContainer(*pair, {-1, 0}));
}

// Rotation is stricter than movement: a lump stops a turning shape although a moving one may pass
// over it. The offset (0,0) is the pivot and keeps its cell, so the result rests on the other
// element.
TEST_F(BoardFixture, ShapeRotationIsBlockedByLumps) {
  SetLevel(5);
  auto* shape = MakeShape({0, -4}, {{0, 0}, {0, -1}});
  PlaceLumps({{1, -5}});  // (0,-1) turned clockwise is (1,-1): cell (1,-5)
  EXPECT_FALSE(board->CanRotateShape(*shape, 60));
  EXPECT_TRUE(board->CanRotateShape(*shape, -60));
  EXPECT_TRUE(board->CanMove({1, -6}, {0, 1}));  // a move onto the same lump is fine
  PlaceExtensions({{-1, -4}});  // (0,-1) turned counter-clockwise is (-1,0): cell (-1,-4)
  EXPECT_FALSE(board->CanRotateShape(*shape, -60));
  // An angle of 0 leaves the elements in the empty cells they already cover, so the lump and the
  // extension beside them do not matter.
  EXPECT_TRUE(board->CanRotateShape(*shape, 0));
  auto* far = MakeShape({0, -30}, {{0, 0}, {0, -1}});  // partly off the board
  // Target cells that are not on the board do not block a turn, just as they do not block a move.
  EXPECT_TRUE(board->CanRotateShape(*far, 60));
}

// The question is whether the board's contents, once turned, would land on the shape, which itself
// stays still. A clockwise turn takes (0,-3) to (3,-3), where the shape is; the other way takes it
// to (-3,0).
TEST_F(BoardFixture, BoardRotationIsBlockedWhereContentsMeetTheShape) {
  SetLevel(5);
  PlaceShapes({{0, -3}});
  auto* shape = MakeShape({3, -3}, {{0, 0}});
  EXPECT_FALSE(board->CanRotateBoard(*shape, 60));
  EXPECT_TRUE(board->CanRotateBoard(*shape, -60));
  // Lumps and extensions count as contents as well.
  auto* other = MakeShape({-3, 0}, {{0, 0}});
  // This is the mirror case: the shape waits at (-3,0), where the counter-clockwise turn brings
  // the content of (0,-3).
  EXPECT_FALSE(board->CanRotateBoard(*other, -60));
  PlaceLumps({{2, -2}});
  // The lump at (2,-2) turns clockwise to (2,0), the first of this shape's two cells. The second
  // cell, (2,-5), meets nothing, so one meeting is enough to refuse.
  auto* third = MakeShape({2, 0}, {{0, 0}, {0, -5}});
  EXPECT_FALSE(board->CanRotateBoard(*third, 60));
  EXPECT_TRUE(board->CanRotateBoard(*third, -60));
}

// The last two arguments of SaveToBoard give leave to replace: the fifth lets a lump go, the
// fourth lets go whatever is there. Without the fitting leave an occupied cell makes the call
// throw.
TEST_F(BoardFixture, SavingIntoOccupiedCells) {
  SetLevel(5);
  PlaceLumps({{1, -2}});
  Element* e = spawner->GenerateShapeElement(1, -2);
  board->SaveToBoard(*e, 0, 0, false, true);  // the lump gives way
  EXPECT_EQ(board->GetCellElement({1, -2}), e);
  EXPECT_EQ(e->gameObject()->parent(), parts.object);

  Element* second = spawner->GenerateShapeElement(1, -2);
  // Caught by hand because EXPECT_THROW would check the type but not the text with the cell's
  // coordinates.
  try {
    board->SaveToBoard(*second, 0, 0, false, true);
    FAIL() << "busy cell accepted";
  } catch (const CellNotEmptyException& err) {
    EXPECT_STREQ(err.what(), "Cell is busy. X = 1, Y = -2");
  }
  // A refused save leaves things as they were: the first element keeps the cell and the second is
  // not attached to the board's object.
  EXPECT_EQ(board->GetCellElement({1, -2}), e);
  EXPECT_NE(second->gameObject()->parent(), parts.object);

  // A lump does not give way without leave.
  PlaceLumps({{2, -2}});
  Element* third = spawner->GenerateShapeElement(2, -2);
  EXPECT_THROW(board->SaveToBoard(*third, 0, 0, false, false), CellNotEmptyException);
  EXPECT_EQ(At({2, -2}), 'L');

  // With leave any occupant goes, even the first shape.
  board->SaveToBoard(*second, 0, 0, true, false);
  EXPECT_EQ(board->GetCellElement({1, -2}), second);
  // The replaced element is marked for destruction and can still be read at this point, before
  // another frame runs.
  EXPECT_TRUE(e->gameObject()->destroying());
}

// The third element lies at (1,-43), off the board. It is logged and left with its container while
// the other two are saved, so one bad cell does not undo the rest.
TEST_F(BoardFixture, SavingAContainerKeepsScreenPositionsAndSkipsOffBoardCells) {
  SetLevel(5);
  auto* shape = MakeShape({1, -3}, {{0, 0}, {0, 1}, {0, -40}});
  // Taken before the save, because saving gives the elements another parent.
  const auto elements = shape->Elements();
  const engine::Vector3 before = elements[1]->transform().position();
  board->SaveToBoard(*shape, false);
  EXPECT_EQ(Occupied('S'), (Cells{{1, -3}, {1, -2}}));
  EXPECT_EQ(elements[1]->transform().position(), before);
  EXPECT_EQ(engine::Ctx().log.Count("AAAA!!!! NO SUCH CELL IN BOARD!!!"), 1u);
  EXPECT_EQ(elements[2]->gameObject()->parent(), shape->gameObject());
}

// Differs from a plain container in its answer to IsSuperTool, which is what SaveToBoard refuses.
struct TestSuperTool : ElementContainer {
  ENGINE_COMPONENT(TestSuperTool)
  bool IsSuperTool() const override { return true; }
};

TEST_F(BoardFixture, SuperToolsAreNotSaved) {
  SetLevel(5);
  auto* o = scene->CreateObject("bomb");
  auto* tool = o->AddComponent<TestSuperTool>();
  o->CreateChild("e")->AddComponent<Element>();
  try {
    board->SaveToBoard(*tool, false);
    FAIL() << "super tool saved";
  } catch (const std::logic_error& err) {
    EXPECT_STREQ(err.what(), "Can not save SuperTool to board!");
  }
  // The refusal must come before any element is stored, or half a tool would stay on the board.
  EXPECT_TRUE(Occupied('S').empty());
}

// An empty cell is a silent no-op for removal, while a cell outside the store is logged. Neither
// throws, so the calls after them still run.
TEST_F(BoardFixture, RemovingDestroyingAndChanges) {
  SetLevel(5);
  PlaceShapes({{0, -2}, {1, -2}, {2, -2}});
  board->RemoveFromBoard({0, -2});
  board->RemoveFromBoard({0, -3});  // empty: nothing happens
  EXPECT_FALSE(engine::Ctx().log.Contains("NO SUCH CELL"));
  board->RemoveFromBoard({0, 90});
  EXPECT_EQ(engine::Ctx().log.Count("AAAA!!!! NO SUCH CELL IN BOARD!!!"), 1u);
  board->DestroyElement({0, 90});
  board->DestroyElement({1, -2});
  // The cell still holds its shape from the start of the test, so an Add must cope with an
  // occupied cell and leave a single shape there.
  board->ApplyChange({{2, -2}, BoardChange::Type::Add});
  EXPECT_EQ(Occupied('S'), (Cells{{2, -2}}));
  board->ApplyChange({{2, -2}, BoardChange::Type::Remove});
  EXPECT_TRUE(Occupied('S').empty());
  // Frames pass before the last check, so that a destruction finishing late would show if it took
  // the core with it.
  Frames();
  EXPECT_EQ(Occupied('C'), (Cells{{0, 0}}));
}

// The Fill calls work as toggles: on an empty cell they add, on an occupied one they clear it. The
// same cell is therefore filled by the first call and emptied by the second.
TEST_F(BoardFixture, BuildModeTogglesCells) {
  SetLevel(5);
  board->FillCellOrRemove({2, -1});
  EXPECT_EQ(Occupied('E'), (Cells{{2, -1}}));
  board->FillWithCoreExtension({2, -1});
  EXPECT_TRUE(Occupied('E').empty());
  PlaceShapes({{1, 1}});
  board->FillWithShape({1, 1});
  EXPECT_TRUE(Occupied('S').empty());
  try {
    // Off the board a toggle throws, unlike RemoveFromBoard, which logs and returns.
    board->FillCellOrRemove({0, 77});
    FAIL() << "off-board cell toggled";
  } catch (const std::invalid_argument& err) {
    EXPECT_STREQ(err.what(), "Cell not found!");
  }
  // On a turned board an empty cell is read as a level cell and filled where it now lies.
  engine::StartSequence(parts.object, board->RotateBoard(true, 0));
  board->FillCellOrRemove({0, -2});
  EXPECT_EQ(Occupied('E'), (Cells{{2, -2}}));
}

TEST_F(BoardFixture, SpritesFollowTheCellsContents) {
  SetLevel(5);
  PlaceShapes({{-1, -1}, {0, -2}});
  PlaceLumps({{3, -3}});
  // The list mixes shapes with a lump and with cells that hold nothing. The latter must be passed
  // over without the log entry for a missing picture.
  board->UpdateSpriteForCells({{-1, -1}, {0, -2}, {3, -3}, {4, 4}, {1, 1}});
  const Cell* edge = board->GetCell(C(-1, -1));
  EXPECT_EQ(edge->CellObject()->GetComponent<engine::SpriteRenderer>()->sprite->name, "simple1");
  // (-1,-1) is the edge cell (1,-2) turned 60 degrees counter-clockwise, so it shows the same kind
  // of picture turned by 60. The corner (0,-2) needs no turn.
  EXPECT_NEAR(edge->CellObject()->transform().EulerZ(), 60.0f, 1e-4);
  const Cell* corner = board->GetCell(C(0, -2));
  EXPECT_EQ(corner->CellObject()->GetComponent<engine::SpriteRenderer>()->sprite->name, "diagonal1");
  EXPECT_NEAR(corner->CellObject()->transform().EulerZ(), 0.0f, 1e-4);
  // Lumps are left alone; their pictures are their own.
  EXPECT_EQ(board->GetCell(C(3, -3))->CellObject()->GetComponent<engine::SpriteRenderer>()->sprite, nullptr);
  EXPECT_FALSE(engine::Ctx().log.Contains("Sprite was not identified"));

  // Setting the angle twice does not add up.
  board->UpdateSpriteForCells({{-1, -1}});
  // The angle is set, not added, so repeating an update is harmless; adding would give 120 here.
  EXPECT_NEAR(edge->CellObject()->transform().EulerZ(), 60.0f, 1e-4);
}

TEST_F(BoardFixture, CellWithoutAPictureIsLoggedAndKeepsItsSprite) {
  board->m_pictures = nullptr;  // no sprite choice wired to the board
  SetLevel(5);
  PlaceShapes({{0, -3}});
  auto* renderer = board->GetCell(C(0, -3))->CellObject()->GetComponent<engine::SpriteRenderer>();
  const engine::Sprite* before = renderer->sprite;
  // If the renderer had no sprite to begin with, the last check would hold even when the update
  // had cleared it.
  ASSERT_NE(before, nullptr);
  board->UpdateSpriteForCells({{0, -3}});
  EXPECT_TRUE(engine::Ctx().log.Contains("Sprite was not identified! Cell=(0,-3)"));
  EXPECT_EQ(renderer->sprite, before);
}

TEST(OrthographicSizeCalculatorTest, WidensOnlyWhenTheZoneDoesNotFit) {
  // Must come first: the screen, the scene and the log used below are reached through this
  // context.
  engine::ScopedTestContext ctx;
  Assets::Scripts::Level::LevelDescription level;
  level.GameZoneSize = 7;  // needs 2 * 7 + 1.5 = 15.5 units
  engine::Ctx().screen = {600, 1000};
  auto* o = engine::Ctx().scenes.Current()->CreateObject("cam");
  auto* cam = o->AddComponent<engine::Camera>();
  cam->orthographicSize = 10;  // 600 / (1000 / 20) = 12 units across
  OrthographicSizeCalculator::SetCameraOrthographicSize(level, *cam);
  // Size 10 is half the visible height, so 1000 pixels cover 20 units and 600 pixels cover 12. The
  // zone needs 15.5, and scaling the size by 15.5 / 12 gives about 12.92.
  EXPECT_NEAR(cam->orthographicSize, 10 * 15.5f / 12.0f, 1e-4);

  engine::Ctx().screen = {800, 1000};
  // Set again because the first call changed it. At 16 units across the zone already fits, and the
  // camera is not narrowed to 15.5.
  cam->orthographicSize = 10;  // 16 units across
  OrthographicSizeCalculator::SetCameraOrthographicSize(level, *cam);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 10);
}

// The store is built from the camera's bounds, so the size must be settled first. Size 10 shows 6
// units to each side, and column 7 has its centres at 7 * 0.866 = 6.06; the widened camera shows
// 7.75.
TEST_F(BoardFixture, SetLevelSizesTheCameraBeforeBuilding) {
  engine::Ctx().screen = {600, 1000};
  camera->orthographicSize = 10;
  SetLevel(7);
  EXPECT_NEAR(camera->orthographicSize, 10 * 15.5f / 12.0f, 1e-4);
  // The widened camera's bounds reach the zone's sides.
  EXPECT_TRUE(board->ContainsCellTransform({7, -3}));
  EXPECT_TRUE(board->ContainsCellTransform({-7, 3}));
}

}  // namespace

namespace {

// Cells with the same height X / 2 + Y share a line, so each line is half a cell below the one
// before. The lump at (1,0) is on the fourth line beside (-1,1), and each step in X takes two
// characters.
TEST_F(BoardFixture, DumpDrawsTheZoneAsOnScreen) {
  SetLevel(1);
  PlaceShapes({{0, -1}});
  PlaceLumps({{1, 0}});
  EXPECT_EQ(Dump(), "  S\n.   .\n  C\n.   L\n  .\n");
}

}  // namespace
