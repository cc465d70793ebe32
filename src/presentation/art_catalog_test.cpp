// Tests of the picture catalogue: names and order of the picture list, patterns, registration.
#include "presentation/art_catalog.h"
#include "presentation/picture_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace art {
namespace {

// Checks the picture catalogue through its public functions, by the names, sizes and path points
// of the art and never by drawn pixels. The tests that need a registry make their own
// engine::Resources and run RegisterArt on it, two of them after adding a sprite of their own
// first, so no test depends on another. The helpers reduce a folder to its names and a picture to
// its height above the centre, which the tests compare with the expected lists and limits.
std::vector<std::string> Names(const engine::Resources& r, const std::string& folder) {
  std::vector<std::string> out;
  for (const engine::Sprite* s : r.LoadAll(folder)) out.push_back(s->name);
  return out;
}

// The widest extent of a picture's points along y.
float MaxY(const engine::VectorArt& a) {
  // Starting at 0 means that a picture lying wholly below its centre reports 0, not a negative
  // height.
  float maxY = 0;
  for (const auto& p : a.paths)
    for (const auto& v : p.points) maxY = std::max(maxY, v.y);
  return maxY;
}

TEST(ArtCatalog, RegistersEveryPictureInListOrderWithArt) {
  engine::Resources r;
  RegisterArt(r);
  EXPECT_EQ(Names(r, "ShapeElements"),
            (std::vector<std::string>{"simple0", "diagonal0", "hex_with_lump_0", "simple1", "diagonal1", "hex_with_lump_1",
                                      "simple2", "diagonal2", "hex_with_lump_2", "simple3", "diagonal3", "hex_with_lump_3",
                                      "simple4", "diagonal4", "hex_with_lump_4"}));
  const auto board = Names(r, "BoardParts");
  // Four skins with fifteen pictures each: twelve zones, then Out, Inner and Background. Skin
  // number s therefore starts at 15 * s, which puts the first Black zone at 15 and the last Blue
  // picture at 59.
  ASSERT_EQ(board.size(), 60u);
  EXPECT_EQ(board[0], "GameZone_Turq_1");
  EXPECT_EQ(board[11], "GameZone_Turq_12");
  EXPECT_EQ(board[12], "Turq_Out");
  EXPECT_EQ(board[13], "Turq_Inner");
  EXPECT_EQ(board[14], "Turq_Background");
  EXPECT_EQ(board[15], "GameZone_Black_1");
  EXPECT_EQ(board[59], "Blue_Background");
  for (const std::string& folder : ConnectionFolders()) EXPECT_EQ(Names(r, folder), ConnectionPatterns()) << folder;
  EXPECT_EQ(Names(r, "Cores"), (std::vector<std::string>{"Hexa1_v1", "Hexa1_v2", "Hexa7_v1", "Hexa7_v2"}));
  EXPECT_EQ(Names(r, "Effects"), (std::vector<std::string>{"ghost", "flash", "boom", "shard", "plume"}));
  // Every name of the picture list, in its order, and nothing else.
  engine::Resources names;
  RegisterPictureNames(names);
  // Must stop the test on a mismatch, because the loop below indexes both lists with the same i.
  ASSERT_EQ(r.AllSprites().size(), names.AllSprites().size());
  for (size_t i = 0; i < names.AllSprites().size(); ++i)
    EXPECT_EQ(r.AllSprites()[i]->Path(), names.AllSprites()[i]->Path());
  for (const auto& s : r.AllSprites()) {
    ASSERT_TRUE(s->art) << s->Path();
    EXPECT_FALSE(s->art->paths.empty()) << s->Path();
    EXPECT_GT(s->size.x, 0) << s->Path();
  }
  const engine::Sprite* hex = r.LoadSprite("ShapeElements/simple0");
  // 2 / sqrt(3), the corner-to-corner width of a regular hex whose flat sides are 1 apart.
  EXPECT_FLOAT_EQ(hex->size.x, 1.1547005f);
  EXPECT_FLOAT_EQ(hex->size.y, 1.0f);
}

TEST(ArtCatalog, ThePatternsAreEverySideSetOnceUpToRotation) {
  // Turns the six bits through all rotations and keeps the smallest value, so patterns that differ
  // only by a turn share one number. For example 33 (bits 0 and 5) turned by one gives 3, which is
  // its smallest form.
  auto canonical = [](int bits) {
    int best = 64;
    for (int r = 0; r < 6; ++r) best = std::min(best, ((bits << r) | (bits >> (6 - r))) & 63);
    return best;
  };
  std::set<int> classes;
  for (int bits = 0; bits < 64; ++bits) classes.insert(canonical(bits));
  std::set<int> listed;
  for (const std::string& p : ConnectionPatterns()) {
    ASSERT_EQ(p.size(), 6u);
    int bits = 0;
    // Character j sets bit j, so "100000" becomes 1.
    for (int j = 0; j < 6; ++j) bits |= (p[j] == '1') << j;
    // The insert fails when a turned copy is already listed; the comparison after the loop then
    // catches classes that no pattern covers.
    EXPECT_TRUE(listed.insert(canonical(bits)).second) << p << " repeats another pattern turned";
  }
  EXPECT_EQ(listed, classes);
}

TEST(ArtCatalog, AlreadyRegisteredNamesKeepIdOrderAndSize) {
  engine::Resources r;
  engine::Sprite early;
  early.folder = "Cores";
  early.name = "Hexa7_v1";
  early.size = {2.3094010f, 2.0f};  // registered larger than the art is drawn
  const int id = r.AddSprite(early)->id;
  RegisterArt(r);
  const engine::Sprite* s = r.LoadSprite("Cores/Hexa7_v1");
  EXPECT_EQ(s->id, id);
  EXPECT_EQ(s->size.y, 2.0f);
  // In the plain list Hexa1_v1 comes first; here the early registration keeps Hexa7_v1 ahead of
  // it.
  EXPECT_EQ(Names(r, "Cores").front(), "Hexa7_v1");
  // The art was fitted to the registered size.
  EXPECT_NEAR(MaxY(*s->art), 1.0f, 0.05f);
}

TEST(ArtCatalog, ZoneFieldsReachTheirRadiusWithinThePicture) {
  for (int n : {1, 7, 12}) {
    const engine::Vector2 size = ZoneSize(n);
    const engine::VectorArt a = ZoneArt("Green", n, size);
    for (const auto& p : a.paths)
      for (const auto& v : p.points) {
        // Points are measured from the picture's centre, so half the size is the limit; the small
        // slack absorbs float rounding.
        EXPECT_LE(std::abs(v.x), size.x / 2 + 1e-3f);
        EXPECT_LE(std::abs(v.y), size.y / 2 + 1e-3f);
      }
    EXPECT_GT(MaxY(a), n + 0.4f) << "zone " << n;  // the rounded top corner of radius n + 0.5
  }
}

TEST(ArtCatalog, AZoneRegisteredLargerKeepsItsRadiusInCells) {
  engine::Resources r;
  engine::Sprite zone;
  zone.folder = "BoardParts";
  zone.name = "GameZone_Blue_3";
  // Much larger than a field of radius 3.5 needs. If the art were stretched to fill the picture,
  // the solid rim would land far outside the range checked below.
  zone.size = {12, 12};
  r.AddSprite(zone);
  RegisterArt(r);
  const engine::Sprite* s = r.LoadSprite("BoardParts/GameZone_Blue_3");
  EXPECT_EQ(s->size.x, 12);
  // The field itself still ends near 3.5 cells; only its glow reaches further.
  float rimY = 0;
  // Fill opacity tells the solid field from its faint glow, so only paths above one half count
  // towards the rim.
  for (const auto& p : s->art->paths)
    if (p.fill.a > 0.5f)
      for (const auto& v : p.points) rimY = std::max(rimY, v.y);
  EXPECT_GT(rimY, 3.3f);
  EXPECT_LT(rimY, 3.5f);
  EXPECT_GT(MaxY(*s->art), 3.6f);
}

TEST(ArtCatalog, SkinsAreDistinctAndInZoneHexesStandOut) {
  // Weighs the channels by how bright they look, green most, so that the contrast checks do not
  // depend on hue.
  auto luminance = [](engine::Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
  std::set<std::tuple<float, float, float>> fills;
  for (const std::string& skin : SkinNames()) {
    const SkinPalette& p = Palette(skin);
    fills.insert({p.innerFill.r, p.innerFill.g, p.innerFill.b});
    EXPECT_GT(luminance(p.innerFill) - luminance(p.outFill), 0.05f) << skin;
    EXPECT_GT(luminance(p.innerEdge) - luminance(p.outEdge), 0.2f) << skin;
  }
  EXPECT_EQ(fills.size(), 4u);
  // Compares addresses: an unknown name must yield the very palette object of the first skin, not
  // an equal copy.
  EXPECT_EQ(&Palette("Unknown"), &Palette("Turq"));
}

// With ring marks each ring colour's pieces, plain and highlighted, carry a mark of their own:
// five different marks, none without the setting.
TEST(ArtCatalog, RingMarksGiveEachColourItsOwnMark) {
  std::set<std::vector<std::vector<float>>> marks;
  for (int k = 0; k < PictureNames::RingColours; ++k) {
    for (const char* kind : {"simple", "diagonal", "hex_with_lump_"}) {
      const engine::VectorArt plain = ShapeArt(kind, k), marked = ShapeArt(kind, k, true);
      EXPECT_GT(marked.paths.size(), plain.paths.size()) << kind << k;
    }
    const std::string folder = PictureNames::HighlightedFolder(k);
    EXPECT_GT(ConnectionArt("100000", folder, true).paths.size(), ConnectionArt("100000", folder).paths.size());
    // The mark: what the marked simple piece adds, by point positions (colours aside).
    const engine::VectorArt plain = ShapeArt("simple", k), marked = ShapeArt("simple", k, true);
    std::vector<std::vector<float>> mark;
    // The marked piece is taken to begin with the same paths as the plain one, so everything from
    // the plain count onwards is the mark. Marks put in front of the piece's own paths would break
    // this.
    for (size_t i = plain.paths.size(); i < marked.paths.size(); ++i) {
      std::vector<float> points;
      for (const auto& v : marked.paths[i].points) {
        // Rounded to hundredths so that tiny float differences do not make equal marks look
        // distinct; 0.123 becomes 12.
        points.push_back(std::round(v.x * 100));
        points.push_back(std::round(v.y * 100));
      }
      mark.push_back(points);
    }
    marks.insert(mark);
  }
  EXPECT_EQ(marks.size(), static_cast<size_t>(PictureNames::RingColours));
  // Plain connection pictures keep their look with the setting.
  EXPECT_EQ(ConnectionArt("100000", "MapElements", true).paths.size(), ConnectionArt("100000", "MapElements").paths.size());
  // Registered with the option, the pictures carry the marks.
  engine::Resources r;
  RegisterArt(r, {.ringMarks = true});
  EXPECT_EQ(r.LoadSprite("ShapeElements/simple2")->art->paths.size(), ShapeArt("simple", 2, true).paths.size());
}

}  // namespace
}  // namespace art
