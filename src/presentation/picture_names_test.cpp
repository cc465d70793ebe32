// Picture names: every folder in its order, and re-adding art keeps ids and order.
#include "presentation/picture_names.h"

#include <gtest/gtest.h>

namespace {

// Lists a folder's sprite names in the order LoadAll yields them, so the tests below can check
// registration order by index as well as content.
std::vector<std::string> Names(const engine::Resources& r, const std::string& folder) {
  std::vector<std::string> out;
  for (const auto* s : r.LoadAll(folder)) out.push_back(s->name);
  return out;
}

TEST(PictureNamesTest, FoldersHoldTheirNamesInOrder) {
  engine::Resources r;
  RegisterPictureNames(r);
  const auto shapes = Names(r, "ShapeElements");
  // Five ring colours times three shapes, added colour by colour, so colour k starts at index 3k
  // and the last lump is 3 * 4 + 2 = 14.
  ASSERT_EQ(shapes.size(), 15u);
  EXPECT_EQ(shapes[0], "simple0");
  EXPECT_EQ(shapes[1], "diagonal0");
  EXPECT_EQ(shapes[2], "hex_with_lump_0");
  EXPECT_EQ(shapes[14], "hex_with_lump_4");

  const auto parts = Names(r, "BoardParts");
  // Each skin adds 12 zones, then Out, Inner and Background, so skin i starts at 15 * i and the
  // last skin ends at 59.
  ASSERT_EQ(parts.size(), 4u * 15u);
  EXPECT_EQ(parts[0], "GameZone_Turq_1");
  EXPECT_EQ(parts[11], "GameZone_Turq_12");
  EXPECT_EQ(parts[12], "Turq_Out");
  EXPECT_EQ(parts[13], "Turq_Inner");
  EXPECT_EQ(parts[14], "Turq_Background");
  EXPECT_EQ(parts[59], "Blue_Background");

  // Of the five ring colour folders only the first and last are sampled.
  for (std::string folder : {"MapElements", "MapElementsRadius0", "MapElementsRadius4", "MapElementsLevelSelectWhite",
                             "MapElementsLevelSelectBlue"}) {
    const auto p = Names(r, folder);
    ASSERT_EQ(p.size(), 14u) << folder;
    EXPECT_EQ(p.front(), "000000");
    EXPECT_EQ(p[4], "100100");
    EXPECT_EQ(p.back(), "111111");
  }
  EXPECT_EQ(Names(r, "Cores"), (std::vector<std::string>{"Hexa1_v1", "Hexa1_v2", "Hexa7_v1", "Hexa7_v2"}));
  EXPECT_EQ(Names(r, "Effects"), (std::vector<std::string>{"ghost", "flash", "boom", "shard", "plume"}));
  EXPECT_FLOAT_EQ(r.LoadSprite("ShapeElements/simple3")->size.x, 1.1547005f);
  // A zone of radius 7 is 2 * 7 + HexHeight = 15 high.
  EXPECT_FLOAT_EQ(r.LoadSprite("BoardParts/GameZone_Green_7")->size.y, 15.0f);
}

TEST(PictureNamesTest, ReAddingWithArtKeepsIdAndOrder) {
  engine::Resources r;
  RegisterPictureNames(r);
  const int id = r.LoadSprite("Cores/Hexa7_v1")->id;
  // The copy keeps its folder and name, so AddSprite meets a path that is already registered.
  engine::Sprite art = *r.LoadSprite("Cores/Hexa7_v1");
  art.art = std::make_shared<engine::VectorArt>();
  r.AddSprite(art);
  EXPECT_EQ(r.LoadSprite("Cores/Hexa7_v1")->id, id);
  EXPECT_NE(r.LoadSprite("Cores/Hexa7_v1")->art, nullptr);
  EXPECT_EQ(Names(r, "Cores")[2], "Hexa7_v1");
}

TEST(PictureNamesTest, SkinCoreAndRingColourNames) {
  using namespace Assets::Scripts::Level;
  EXPECT_EQ(PictureNames::SkinName(SkinType::Green), "Green");
  EXPECT_EQ(PictureNames::CoreName(CoreType::Hexa7_v2), "Hexa7_v2");
  EXPECT_EQ(PictureNames::RingColour(1), 0);
  EXPECT_EQ(PictureNames::RingColour(5), 4);
  // Ring 6 wraps round: (6 - 1) % 5 = 0, the colour of ring 1.
  EXPECT_EQ(PictureNames::RingColour(6), 0);
}

}  // namespace
