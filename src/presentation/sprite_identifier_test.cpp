// Sprite selection: pattern matching up to rotation, the shape and extension rules, skin and
// core pictures.
#include "presentation/sprite_identifier.h"

#include <gtest/gtest.h>

#include "board/board_fixture_testing.h"

namespace {

using Assets::Scripts::SpriteIdentifier;
using Assets::Scripts::SpriteRenderInfo;
using C = CellTransform;

// Runs the picture rules against a real board from BoardFixture. Tests place elements on cells,
// ask the fixture's own SpriteIdentifier for a picture, and compare name, folder and angle.
// Pattern matching is also tried without the board, on hand-made picture sets.
struct SpriteIdentifierTest : BoardFixture {
  SpriteIdentifier& ident = *parts.sprites;
  void SetUp() override { SetLevel(7); }
  // An empty cell is recorded as a failure and yields a null Sprite, so a caller that may meet one
  // should check the pointer before reading the name.
  SpriteRenderInfo Shape(C c) {
    auto info = ident.FindSpriteForShape(*board, c);
    EXPECT_TRUE(info.has_value());
    return info.value_or(SpriteRenderInfo{});
  }
};

TEST_F(SpriteIdentifierTest, ShapeRuleNamesAndAngles) {
  struct Case {
    C cell;
    const char* picture;
    int angle;
  };
  // The digit in each name is the ring's colour, one less than the ring number until it wraps:
  // ring 2 gives 1 and ring 6 gives 0 again.
  const Case cases[] = {
      {{-1, -1}, "simple1", 60},    // edge cell, same-ring neighbours at 1 and 4
      {{1, -2}, "simple1", 0},      // same-ring neighbours at 0 and 3
      {{0, -2}, "diagonal1", 0},    // corner, same-ring neighbours at 0 and 4
      {{2, 0}, "diagonal1", 240},   // corner, same-ring neighbours at 2 and 4
      {{0, -6}, "diagonal0", 0},    // ring 6 shares ring 1's colour
      {{1, -6}, "simple0", 0},
      {{0, -1}, "diagonal0", 0},
      {{-5, 0}, "diagonal4", 60},     // corner, 1 comes two places after 5
  };
  for (const auto& c : cases) {
    PlaceShapes({c.cell});
    const auto info = Shape(c.cell);
    // Stops here on a missing picture, since the next line reads through the pointer.
    ASSERT_NE(info.Sprite, nullptr) << c.cell.ToString();
    EXPECT_EQ(info.Sprite->name, c.picture) << c.cell.ToString();
    EXPECT_EQ(info.RotationAngle, c.angle) << c.cell.ToString();
  }
}

TEST_F(SpriteIdentifierTest, RingColoursCycleEveryFiveRings) {
  // Cell (1, -r) lies on ring r, off the axes for r > 1.
  const std::pair<int, const char*> cases[] = {{1, "diagonal0"}, {2, "simple1"}, {3, "simple2"}, {4, "simple3"},
                                               {5, "simple4"},   {6, "simple0"},  {7, "simple1"}};
  for (const auto& [ring, picture] : cases) {
    const C cell(1, -ring);
    // Checks the premise first: if the cell weren't on the expected ring, the picture name below
    // would prove nothing.
    ASSERT_EQ(cell.GetCircleRadius(), ring);
    PlaceShapes({cell});
    EXPECT_EQ(Shape(cell).Sprite->name, picture) << ring;
  }
  // Ring 4 has colour 3, and a lump carrier uses that colour in its own picture name.
  PlaceShapes({{2, -4}}, true);
  EXPECT_EQ(Shape({2, -4}).Sprite->name, "hex_with_lump_3");
}

// The same cell without a lump is turned by 60 degrees in the cases above, so an angle of 0 here
// comes from the lump alone.
TEST_F(SpriteIdentifierTest, LumpCarriersAreUpright) {
  PlaceShapes({{-1, -1}}, true);
  const auto info = Shape({-1, -1});
  EXPECT_EQ(info.Sprite->name, "hex_with_lump_1");
  EXPECT_EQ(info.RotationAngle, 0);
  EXPECT_FALSE(ident.FindSpriteForShape(*board, {3, -3}).has_value());
}

TEST_F(SpriteIdentifierTest, OnlyShapesLumpsAndExtensionsHavePictures) {
  // A lump element goes through the shape rule but carries no lump itself, so a corner of ring 3
  // shows "diagonal2", not a "hex_with_lump_" picture.
  PlaceLumps({{0, -3}});
  EXPECT_EQ(ident.FindAppropriateSpriteForElement(*board, {0, -3})->Sprite->name, "diagonal2");
  EXPECT_FALSE(ident.FindAppropriateSpriteForElement(*board, {0, 0}).has_value());  // the core
  EXPECT_FALSE(ident.FindAppropriateSpriteForElement(*board, {1, -3}).has_value());  // empty
  EXPECT_FALSE(ident.FindAppropriateSpriteForElement(*board, {0, 99}).has_value());  // off the board
}

TEST_F(SpriteIdentifierTest, PatternMatchTurnsThePicture) {
  const auto& plain = ident.GetMapElementSprites();
  // Sides 0 and 4 connect: "101000" turned by 4 steps.
  auto info = SpriteIdentifier::FindSpriteForCoreExtension({true, false, false, false, true, false}, plain);
  EXPECT_EQ(info.Sprite->name, "101000");
  EXPECT_EQ(info.RotationAngle, 240);
  // One connected side at 2 needs two turns of "100000", hence 120 degrees.
  info = SpriteIdentifier::FindSpriteForCoreExtension({false, false, true, false, false, false}, plain);
  EXPECT_EQ(info.Sprite->name, "100000");
  EXPECT_EQ(info.RotationAngle, 120);
  info = SpriteIdentifier::FindSpriteForCoreExtension(std::array<bool, 6>{}, plain);
  EXPECT_EQ(info.Sprite->name, "000000");
  EXPECT_EQ(info.RotationAngle, 0);
  // With nothing to choose from the result is the default one, a null Sprite at angle 0.
  info = SpriteIdentifier::FindSpriteForCoreExtension(std::array<bool, 6>{}, SpriteIdentifier::SpriteSet{});
  EXPECT_EQ(info.Sprite, nullptr);
  EXPECT_EQ(info.RotationAngle, 0);

  // Of two pictures that can match, the first listed wins, at its smallest turn.
  engine::Sprite a{"X", "100100_a"}, b{"X", "010010_b"}, odd{"X", "1x0100"};
  // The first entry has the right number of '1's but its 'x' fits no side. The second has them at
  // 1 and 4, which reach sides 3 and 0 after two turns, so 120. The last would fit unturned but is
  // listed later.
  const SpriteIdentifier::SpriteSet set{&odd, &b, &a};
  info = SpriteIdentifier::FindSpriteForCoreExtension({true, false, false, true, false, false}, set);
  EXPECT_EQ(info.Sprite, &b);
  EXPECT_EQ(info.RotationAngle, 120);
}

TEST_F(SpriteIdentifierTest, ExtensionsLightUpInPartlyFilledRings) {
  const C ext(0, -5);
  const auto& ring = C::Zero().GetNeighboursAroundCurCellOnRadius(5);
  const auto sameRing = ext.GetNeighboursOnCurRadius();
  PlaceExtensions({ext});
  // One filled cell of 30 is far below the threshold, and the ring neighbours are empty.
  EXPECT_EQ(ident.FindSpriteForCoreExtension(*board, ext).Sprite->folder, "MapElements");
  // 12 of 30 cells: exactly 40 %.
  Cells shapes;
  // Eleven shapes plus the extension make the 12 cells. The extension's ring neighbours are left
  // out so that only the fill can light it up.
  for (const C& c : ring)
    if (shapes.size() < 11 && c != ext && std::find(sameRing.begin(), sameRing.end(), c) == sameRing.end())
      shapes.push_back(c);
  PlaceShapes(shapes);
  auto info = ident.FindSpriteForCoreExtension(*board, ext);
  EXPECT_EQ(info.Sprite->folder, "MapElementsRadius4");
  // The name stays "000000" because shapes never count as connections.
  EXPECT_EQ(info.Sprite->name, "000000");
  // Eleven of 30 is about 37 %, just under the threshold, so the plain folder returns.
  board->RemoveFromBoard(shapes.back());
  EXPECT_EQ(ident.FindSpriteForCoreExtension(*board, ext).Sprite->folder, "MapElements");
  // Shapes on both sides along the ring light it up whatever the fill.
  PlaceShapes(sameRing);
  EXPECT_EQ(ident.FindSpriteForCoreExtension(*board, ext).Sprite->folder, "MapElementsRadius4");
}

// Six of six cells is a fill of 1.0, which the upper bound excludes, and the ring neighbours are
// extensions rather than shapes, so neither highlight rule applies.
TEST_F(SpriteIdentifierTest, FullRingOfExtensionsIsPlain) {
  PlaceExtensions(C::Zero().GetNeighboursAroundCurCellOnRadius(1));
  const auto info = ident.FindAppropriateSpriteForElement(*board, {0, -1});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Sprite->folder, "MapElements");
  EXPECT_EQ(info->Sprite->name, "101000");  // ring neighbours at sides 0 and 4
  EXPECT_EQ(info->RotationAngle, 240);
}

TEST_F(SpriteIdentifierTest, SkinAndCorePictures) {
  using Assets::Scripts::Level::CoreType;
  using Assets::Scripts::Level::SkinType;
  EXPECT_EQ(ident.FindGameBoardSprite(SkinType::Blue, 7).Sprite->name, "GameZone_Blue_7");
  // No picture exists for this size, and the lookup answers with a null Sprite.
  EXPECT_EQ(ident.FindGameBoardSprite(SkinType::Blue, 40).Sprite, nullptr);
  EXPECT_EQ(ident.FindOuterHexSprite(SkinType::Black).Sprite->name, "Black_Out");
  EXPECT_EQ(ident.FindInnerHexSprite(SkinType::Green).Sprite->name, "Green_Inner");
  EXPECT_EQ(ident.FindBackgroundSprite(SkinType::Turq).Sprite->name, "Turq_Background");
  EXPECT_EQ(ident.GetCoreSprite(CoreType::Hexa7_v2)->name, "Hexa7_v2");
  // Differs from the name above only in the case of its first letter, so it must not match.
  EXPECT_EQ(SpriteIdentifier::FindSpriteByName("hexa7_v2", ident.GetCoreSprites()), nullptr);
  EXPECT_EQ(ident.GetLevelSelectBlueMapElementSprites().size(), 14u);
  EXPECT_EQ(ident.GetLevelSelectWhiteMapElementSprites().size(), 14u);
}

}  // namespace
