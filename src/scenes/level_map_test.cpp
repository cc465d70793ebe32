// The level map built from a small level file: what opens, the stars, the fog, the pictures, the
// layout with an odd number of levels, taps, drags, glides and the wheel, and the screen's keys.
#include "scenes/level_map_scene.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/context.h"
#include "engine/engine.h"
#include "levels/level_provider.h"
#include "scenes/level_select_logic.h"
#include "scenes/levels_generator.h"
#include "scenes/map_scroller.h"
#include "presentation/art_map.h"
#include "presentation/level_icon_constructor.h"
#include "presentation/picture_names.h"
#include "play/game_controller.h"
#include "scenes/energy_popups.h"
#include "scenes/rate_us_popup.h"
#include "scenes/ui_kit.h"
#include "services/energy_manager.h"
#include "services/game_time_controller.h"
#include "services/rate_us_popup_logic.h"

namespace {

using namespace Assets::Scripts::LevelSelectScene;
using Assets::Scripts::Energy::EnergyManager;
using Assets::Scripts::Level::LevelDescription;
using Assets::Scripts::Level::LevelPlayResults;
using Assets::Scripts::Level::LevelProvider;

// `count` simple levels (ids 0..count-1) and one endless level; each adds a ring-1 cell at 0,
// two more cells at 50 and one ring-2 cell at 100 cleaned elements; stars above 1000 and 2000.
std::string LevelFile(int count, const char* core = "Hexa1_v1") {
  std::ostringstream x;
  x << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Levels>\n";
  auto level = [&](int id, const char* type) {
    x << "<LevelDescription LevelId=\"" << id << "\" Name=\"L" << id << "\" Type=\"" << type
      << "\" GameZoneSize=\"6\" Core=\"" << core << "\" Skin=\"Turq\" InitialDownTimeInterval=\"0\"><ChangeSteps>";
    // Played to the end, the steps leave (1,0), (-1,1) and (2,0): the last one takes away the
    // (0,1) that the second added. The picture test relies on this removal.
    const char* steps[] = {"<LevelElementChangeInfo Operation=\"Add\" X=\"1\" Y=\"0\" />",
                           "<LevelElementChangeInfo Operation=\"Add\" X=\"0\" Y=\"1\" />"
                           "<LevelElementChangeInfo Operation=\"Add\" X=\"-1\" Y=\"1\" />",
                           "<LevelElementChangeInfo Operation=\"Add\" X=\"2\" Y=\"0\" />"
                           "<LevelElementChangeInfo Operation=\"Remove\" X=\"0\" Y=\"1\" />"};
    // The last step needs 100 cleaned elements, so a result's HexesCleaned reads directly as a
    // percentage in the tests below.
    const int clean[] = {0, 50, 100};
    for (int s = 0; s < 3; ++s)
      x << "<LevelChangeStep ElementsToClean=\"" << clean[s] << "\"><ChangeApplied>false</ChangeApplied><Changes>" << steps[s]
        << "</Changes></LevelChangeStep>";
    x << "</ChangeSteps><ElementPriceAtRadius><int>10</int><int>20</int><int>30</int><int>40</int><int>50</int><int>60</int>"
         "</ElementPriceAtRadius><GoldStarsInfo><TwoStarsPoints>1000</TwoStarsPoints><ThreeStarsPoints>2000</ThreeStarsPoints>"
         "</GoldStarsInfo></LevelDescription>\n";
  };
  for (int i = 0; i < count; ++i) level(i, "Simple");
  // The endless level takes the id after the last simple one: a file of 3 simple levels has ids 0
  // to 2 and the endless level 3.
  level(count, "Infinite");
  x << "</Levels>\n";
  return x.str();
}

// Writes the results as the JSON text the game keeps in its store, so the tests go through the
// real loading code instead of setting the provider's state. An empty list gives an empty "Items"
// array.
std::string Results(const std::vector<LevelPlayResults>& results) {
  std::string json = "{\"Items\":[";
  for (size_t i = 0; i < results.size(); ++i) {
    const auto& r = results[i];
    json += (i ? "," : "") + std::string("{\"LevelId\":") + std::to_string(r.LevelId) + ",\"PointsCollected\":" +
            std::to_string(r.PointsCollected) + ",\"HexesCleaned\":" + std::to_string(r.HexesCleaned) +
            ",\"Completed\":" + (r.Completed ? "true" : "false") + "}";
  }
  return json + "]}";
}

struct LevelMapTest : ::testing::Test {
  engine::ScopedTestContext ctx;
  void SetUp() override { Prepare(); }
  // Pictures and scenes of a fresh install (the results are read once per process).
  void Prepare() {
    // Kept apart from SetUp because tests that start over with a fresh context have to register
    // everything again before they call Open.
    RegisterPictureNames(ctx->resources);
    art::RegisterMapArt(ctx->resources);
    ctx->scenes.Register("level_simple_select", scenes::BuildLevelMapScene);
    ctx->scenes.Register("main", [](engine::Scene&) {});
    ctx->scenes.Register("main_screen", [](engine::Scene&) {});
  }
  // Opens the map over `count` levels and these stored results, and runs its first frame.
  LevelsGenerator& Open(int count, const std::vector<LevelPlayResults>& results = {}, const char* core = "Hexa1_v1") {
    // The levels and the results must be in place before the scene loads, as the map is built from
    // them. The returned generator belongs to that scene, so it is of no use after the next load.
    ctx->resources.AddText("levels", LevelFile(count, core));
    ctx->store->SetString("completedLevels", Results(results));
    ctx->scenes.LoadSceneNow("level_simple_select");
    engine::Engine::RunFrame();
    return *Find("Canvas/Frame/Viewport/Map")->GetComponent<LevelsGenerator>();
  }
  // A wrong path is reported with its text, but the test runs on and gets null back, so a caller
  // that uses the object at once will stop there.
  engine::GameObject* Find(const std::string& path) const {
    engine::GameObject* o = ctx->scenes.Current()->Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  engine::GameObject* Entry(int id) const { return Find("Canvas/Frame/Viewport/Map/Entries/Level " + std::to_string(id)); }
  // An entry counts as open when the map gave it the component that starts its level; locked
  // entries go without it. This overload takes an entry, the other one loads the map.
  static bool Open(engine::GameObject* entry) { return entry->GetComponent<LaunchLevelHandler>() != nullptr; }
  static const engine::Sprite* ImageOf(engine::GameObject* entry, const std::string& path) {
    return entry->Find(path)->GetComponent<engine::UiImage>()->sprite;
  }
  // Compares sprite pointers, so it relies on LoadSprite giving the same pointer for the same
  // path. It does not look at whether the star objects are active: a locked entry's hidden stars
  // are checked separately.
  static int StarsShown(engine::GameObject* entry) {
    int n = 0;
    for (int s = 1; s <= 3; ++s)
      if (ImageOf(entry, "Header/Achieved" + std::to_string(s)) == engine::Ctx().resources.LoadSprite(art::map::StarAchieved)) ++n;
    return n;
  }
  std::string StarsText() const { return Find("Canvas/Frame/TopBar/Stars/StarsCount")->GetComponent<engine::UiText>()->text; }
  MapScroller& Scroller() const { return *Find("Canvas/Frame/Viewport")->GetComponent<MapScroller>(); }
  // Sends one finger's touch for exactly one frame, then clears it. A tap therefore takes two
  // calls, Began and Ended, and a drag has Moved calls in between. The position is in screen
  // pixels, with y growing upwards.
  void Touch(engine::TouchPhase phase, engine::Vector2 p, engine::Vector2 delta = {}) {
    ctx->input.SetTouches({{.fingerId = 1, .phase = phase, .position = p, .deltaPosition = delta}});
    engine::Engine::RunFrame();
    ctx->input.SetTouches({});
  }
};

TEST_F(LevelMapTest, AtRestTheBadgesPulseTogetherInSteps) {
  Open(6);
  engine::Engine::RunFrame();  // the entries made by the first frame start
  std::vector<engine::UiImage*> shades;
  for (int id = 0; id < 6; ++id) shades.push_back(Entry(id)->Find("Header/LevelNumberShade")->GetComponent<engine::UiImage>());
  std::vector<float> last;
  int changes = 0;
  // Both start at the far end of the range, so the first alpha sampled already replaces them.
  float low = 1, high = 0;
  for (int frame = 0; frame < 120; ++frame) {
    // The loop may sleep until the next step, and no longer.
    const double wake = ctx->clock.NextWake();
    // The clock must name a wake time that is still ahead but no further than one step away;
    // later, and a sleeping loop would skip a step of the pulse. The tiny extra allows for
    // rounding.
    ASSERT_GT(wake, ctx->Time());
    ASSERT_LE(wake, ctx->Time() + 1.0 / AnimatorDelay::StepsPerSecond + 1e-9);
    engine::Engine::RunFrame();
    std::vector<float> now;
    for (auto* s : shades) now.push_back(s->color.a);
    // The first round has nothing to compare with. From then on, if one badge changed, all of them
    // must have changed in the same frame, since badges stepping at different times would cost a
    // redraw each.
    if (!last.empty() && now != last) {
      ++changes;
      for (size_t i = 0; i < now.size(); ++i) EXPECT_NE(now[i], last[i]) << "entry " << i << " steps with the others";
    }
    for (float a : now) low = std::min(low, a), high = std::max(high, a);
    last = now;
  }
  // Two seconds: 40 steps of a pulse that still spans its range, instead of 120 redraws.
  EXPECT_GE(changes, 38);
  // The upper bound is the one that proves the stepping: a pulse that changed on each frame would
  // count 119 changes in these 120 frames.
  EXPECT_LE(changes, 40);
  // Fewer steps must not flatten the pulse, so the alpha still has to swing from below 0.6 to
  // above 0.95.
  EXPECT_LT(low, 0.6f);
  EXPECT_GT(high, 0.95f);
}

TEST_F(LevelMapTest, WithNoProgressOnlyTheFirstEntryIsOpen) {
  const LevelsGenerator& map = Open(6);
  ASSERT_EQ(map.built().entries.size(), 6u);  // the endless level is not on the map
  EXPECT_TRUE(Open(Entry(0)));
  EXPECT_EQ(Entry(0)->Find("Header/LevelNumber")->GetComponent<engine::UiText>()->text, "T");
  EXPECT_TRUE(Entry(0)->Find("Header/LevelNumber")->activeSelf());
  EXPECT_EQ(StarsShown(Entry(0)), 0);
  EXPECT_TRUE(Entry(0)->Find("Header/Achieved1")->activeSelf());
  // A locked entry shows the lock in place of its number, hides its stars and lies under the
  // thickest fog.
  for (int id = 1; id < 6; ++id) {
    SCOPED_TRACE(id);
    engine::GameObject* e = Entry(id);
    EXPECT_FALSE(Open(e));
    EXPECT_FALSE(e->Find("Header/LevelNumber")->activeSelf());
    EXPECT_EQ(ImageOf(e, "Header/LevelNumberBackground"), ctx->resources.LoadSprite(art::map::LockedIcon));
    EXPECT_EQ(ImageOf(e, "Header/LevelNumberShade"), ctx->resources.LoadSprite(art::map::LockedShade));
    EXPECT_EQ(ImageOf(e, "Header/LevelNumberShade2"), ctx->resources.LoadSprite(art::map::LockedShade));
    for (int s = 1; s <= 3; ++s) EXPECT_FALSE(e->Find("Header/Achieved" + std::to_string(s))->activeSelf());
    EXPECT_EQ(ImageOf(e, "Fog"), ctx->resources.LoadSprite("Sprites\\fog-max"));
  }
  // Six simple levels with three stars each make 18; the endless level adds none.
  EXPECT_EQ(StarsText(), "0/18");
  // The count leaves out the first entry, which is open without any progress. With ten levels
  // completed it is 10, while entries 0 to 10 can be started.
  EXPECT_EQ(map.built().opened, 0);
  // The top of the map is in view.
  EXPECT_FLOAT_EQ(Scroller().ContentY(), Scroller().MinY());
}

TEST_F(LevelMapTest, NextLevelOpensAt60PercentCleaned) {
  struct Case {
    // The values of a result are, in order, the level id, the points, the cleaned elements and
    // whether it was completed.
    std::vector<LevelPlayResults> results;
    std::vector<bool> open;
  };
  const Case cases[] = {
      {{{0, 10, 59, false}}, {true, false, false, false}},
      {{{0, 10, 60, false}}, {true, true, false, false}},
      // A completed level opens the next whatever it cleaned; a played level behind a locked
      // one stays locked itself.
      {{{0, 10, 0, true}, {2, 10, 100, true}}, {true, true, false, true}},
  };
  for (const Case& c : cases) {
    // Each case gets a context of its own, as results that were already read would otherwise carry
    // over into the next case.
    engine::ScopedTestContext fresh;
    Prepare();
    Open(4, c.results);
    // In the third case entry 3 is open because level 2 was completed, while entry 2 stays closed
    // because level 1 has no result: each entry looks only at the level just before it.
    for (int id = 0; id < 4; ++id) EXPECT_EQ(Open(Entry(id)), c.open[id]) << c.results[0].HexesCleaned << " entry " << id;
    if (c.open[1]) {
      EXPECT_EQ(Entry(1)->Find("Header/LevelNumber")->GetComponent<engine::UiText>()->text, "1");
    }
  }
}

TEST_F(LevelMapTest, StarsCountOnlyPointsAboveEachThreshold) {
  // Exactly 1000 points do not reach the second star, 1001 do, and 2001 bring the third. Level 3
  // has the most points but was not completed, which leaves it with none.
  const LevelsGenerator& map = Open(4, {{0, 1000, 100, true}, {1, 1001, 100, true}, {2, 2001, 100, true}, {3, 5000, 80, false}});
  EXPECT_EQ(StarsShown(Entry(0)), 1);
  EXPECT_EQ(StarsShown(Entry(1)), 2);
  EXPECT_EQ(StarsShown(Entry(2)), 3);
  EXPECT_EQ(StarsShown(Entry(3)), 0);
  // 1 + 2 + 3 + 0 stars, out of 4 * 3.
  EXPECT_EQ(map.built().stars, 6);
  EXPECT_EQ(StarsText(), "6/12");
  // Star 1 stands for completing; 2 and 3 for the thresholds.
  EXPECT_EQ(ImageOf(Entry(0), "Header/Achieved1"), ctx->resources.LoadSprite(art::map::StarAchieved));
  EXPECT_EQ(ImageOf(Entry(0), "Header/Achieved2"), ctx->resources.LoadSprite(art::map::StarNotAchieved));
}

TEST_F(LevelMapTest, FogThinsWithCompleteness) {
  LevelDescription level;
  level.ChangeSteps.resize(2);
  // Completeness is measured against the last step's threshold, here 100, so the cleaned counts in
  // the cases are percentages.
  level.ChangeSteps[1].ElementsToClean = 100;
  struct Case {
    std::optional<LevelPlayResults> result;
    std::optional<std::string> fog;
  };
  // The fog changes at the threshold itself: 29 still has the full fog and 30 the next one, 59 and
  // 60 likewise. A completed level has no fog however little it cleaned, as the case with 10
  // shows.
  const Case cases[] = {{std::nullopt, "fog-max"},
                        {LevelPlayResults{0, 0, 29, false}, "fog-max"},
                        {LevelPlayResults{0, 0, 30, false}, "fog-30"},
                        {LevelPlayResults{0, 0, 59, false}, "fog-30"},
                        {LevelPlayResults{0, 0, 60, false}, "fog-60"},
                        {LevelPlayResults{0, 0, 95, false}, "fog-90"},
                        {LevelPlayResults{0, 0, 10, true}, std::nullopt}};
  // A null result stands for a level that was never played.
  for (const Case& c : cases) EXPECT_EQ(FogSpriteName(level, c.result ? &*c.result : nullptr), c.fog);

  Open(3, {{0, 0, 95, false}, {1, 3000, 100, true}});
  EXPECT_EQ(ImageOf(Entry(0), "Fog"), ctx->resources.LoadSprite("Sprites\\fog-90"));
  EXPECT_EQ(ImageOf(Entry(1), "Fog"), nullptr);
  // The fog object stays in the entry even when it is not needed; besides losing its sprite it is
  // made fully transparent.
  EXPECT_EQ(Entry(1)->Find("Fog")->GetComponent<engine::UiImage>()->color.a, 0);
}

TEST_F(LevelMapTest, PictureShowsTheStepsReachedByTheBestRun) {
  // 49 is one short of the second step's 50, so level 0 shows its first step only. Level 1, with
  // 100, has reached all three.
  Open(3, {{0, 10, 49, false}, {1, 10, 100, true}});
  // Lists the children in their order, so the checks below also fix that order: the cells as the
  // steps added them, then the core at (0,0) last.
  const auto names = [](engine::GameObject* body) {
    std::vector<std::string> out;
    for (const auto& c : body->children()) out.push_back(c->name);
    return out;
  };
  // Level 0 reached only its first step: one cell and the core, in blue as it was played.
  engine::GameObject* body0 = Entry(0)->Find("Body");
  EXPECT_EQ(names(body0), (std::vector<std::string>{"Cell (1,0)", "Cell (0,0)"}));
  EXPECT_EQ(body0->children()[0]->GetComponent<engine::UiImage>()->sprite->folder, "MapElementsLevelSelectBlue");
  EXPECT_EQ(body0->children()[1]->GetComponent<engine::UiImage>()->sprite->Path(), "Cores/Hexa1_v1");
  // Level 1 reached every step, the removal included.
  EXPECT_EQ(names(Entry(1)->Find("Body")), (std::vector<std::string>{"Cell (1,0)", "Cell (-1,1)", "Cell (2,0)", "Cell (0,0)"}));
  // Level 2 has no result: its first step in white.
  engine::GameObject* body2 = Entry(2)->Find("Body");
  EXPECT_EQ(names(body2), (std::vector<std::string>{"Cell (1,0)", "Cell (0,0)"}));
  EXPECT_EQ(body2->children()[0]->GetComponent<engine::UiImage>()->sprite->folder, "MapElementsLevelSelectWhite");
}

TEST_F(LevelMapTest, IconIsTurnedPerCellAndScaledToItsWidth) {
  // The seven-cell core is chosen for its own scale limit, checked below; the default core of
  // LevelFile has one cell.
  ctx->resources.AddText("levels", LevelFile(1, "Hexa7_v2"));
  LevelProvider::LoadLevels();
  // A copy, because the core is changed further down and the provider's own level must stay as it
  // was loaded.
  LevelDescription level = *LevelProvider::SimpleLevels()[0];
  ctx->scenes.Register("blank", [](engine::Scene&) {});
  ctx->scenes.LoadSceneNow("blank");
  engine::Scene& scene = *ctx->scenes.Current();
  engine::GameObject* canvas = scene.CreateObject("Canvas");
  // No map scene is built here, so the canvas gets its size by hand. With the camera size of 10
  // set below, 1920 units cover 20 world units, which is the 96 per world unit in the expected
  // values.
  canvas->AddComponent<engine::UiRect>()->size = {1080, 1920};
  engine::GameObject* parent = canvas->CreateChild("Icon");
  parent->AddComponent<engine::UiRect>();
  engine::GameObject* hex = scene.CreateTemplate("Hex");
  hex->AddComponent<engine::UiRect>();
  hex->AddComponent<engine::UiImage>();
  auto* camera = scene.CreateObject("Camera")->AddComponent<engine::Camera>();
  camera->orthographicSize = 10;
  Assets::Scripts::SpriteIdentifier sprites;

  // Rings up to 2 make 1.2 * 96 * 3 = 345.6 units; a seven-cell core keeps the picture at 0.7.
  LevelIconConstructor::Construct(level, sprites, *hex, parent, *camera, 1000, false, *canvas, 100);
  // The limit of 1000 is wider than the 345.6 units of the full picture, so only the core's 0.7
  // applies: 1.2 * 96 * 2.5 * 0.7 = 201.6.
  engine::GameObject* core = parent->Find("Cell (0,0)");
  EXPECT_FLOAT_EQ(core->GetComponent<engine::UiRect>()->size.x, 1.2f * 96 * 2.5f * 0.7f);
  engine::GameObject* far = parent->Find("Cell (2,0)");
  const engine::Vector3 world = CellTransform(2, 0).ToWorldCoordinates({});
  // Positions shrink by the same factor as sizes; otherwise gaps would open between the cells of a
  // scaled picture.
  EXPECT_FLOAT_EQ(far->GetComponent<engine::UiRect>()->offset.x, world.x * 96 * 0.7f);
  EXPECT_FLOAT_EQ(far->GetComponent<engine::UiRect>()->offset.y, world.y * 96 * 0.7f);
  // Each cell is turned to the angle its connection picture asks for.
  for (const auto& child : parent->children()) {
    if (child->name == "Cell (0,0)") continue;
    // One flag for each of the six neighbours, in the order of GetNeighbours: true where that
    // neighbour is also part of the picture. The core's cell is left out of the loop, as it has no
    // connection picture.
    std::array<bool, 6> pattern{};
    const auto cells = LevelIconConstructor::ReachedCells(level, 100);
    // Drops the five characters of "Cell ", so "Cell (1,0)" leaves "(1,0)", the form that ToString
    // gives.
    const std::string text = child->name.substr(5);
    for (const auto& c : cells)
      if (c.ToString() == text)
        for (size_t j = 0; j < 6; ++j)
          pattern[j] = std::find(cells.begin(), cells.end(), c.GetNeighbours()[j]) != cells.end();
    const auto info = Assets::Scripts::SpriteIdentifier::FindSpriteForCoreExtension(pattern, sprites.GetLevelSelectWhiteMapElementSprites());
    // The expected sprite and angle come from the same lookup the game uses. This tests that the
    // icon builds the right pattern and applies both results, not that the lookup itself is right.
    EXPECT_EQ(child->GetComponent<engine::UiImage>()->sprite, info.Sprite) << child->name;
    EXPECT_EQ(child->transform().localRotation, static_cast<float>(info.RotationAngle)) << child->name;
  }
  // A narrow limit scales the whole picture down.
  engine::GameObject* small = canvas->CreateChild("Small");
  small->AddComponent<engine::UiRect>();
  level.Core = Assets::Scripts::Level::CoreType::Hexa1_v1;
  LevelIconConstructor::Construct(level, sprites, *hex, small, *camera, 200, true, *canvas, 100);
  // Here the width decides: 345.6 units have to fit into 200, a factor of about 0.579, which takes
  // the one-cell core from 115.2 down to about 66.7.
  EXPECT_FLOAT_EQ(small->Find("Cell (0,0)")->GetComponent<engine::UiRect>()->size.x, 1.2f * 96 * 200 / (1.2f * 96 * 3));
  // Nothing reached, nothing drawn.
  LevelDescription empty = level;
  empty.ChangeSteps.clear();
  engine::GameObject* none = canvas->CreateChild("None");
  none->AddComponent<engine::UiRect>();
  LevelIconConstructor::Construct(empty, sprites, *hex, none, *camera, 200, true, *canvas, 100);
  // Without any step even the core is left out.
  EXPECT_TRUE(none->children().empty());
}

TEST_F(LevelMapTest, OddNumberOfLevelsUsesTheEvenCountBelowForHeightAndStart) {
  // The arguments are the camera size, the view's aspect, the number of levels and the canvas
  // height.
  const MapLayout m(10, 1080.0f / 1920, 5, 1920);
  EXPECT_EQ(m.nEven, 4);
  // A quarter of the view's height of 2 * 10 world units.
  EXPECT_EQ(m.l, 5);
  // Canvas units per world unit: 1920 / 20.
  EXPECT_FLOAT_EQ(m.k, 96);
  // 35 world units: the fifth level adds no height of its own, since only the even count of 4
  // enters the product.
  EXPECT_EQ(m.H, 3 * 5 + 5 * 4);
  EXPECT_EQ(m.FirstV(), 10);
  // Three opened levels count as two, and 35 / 2 is a whole-number division giving 17, so the
  // start is 10 - 17 = -7. Writing 35 / 2.0 here would expect a different position.
  EXPECT_FLOAT_EQ(m.StartY(3), 5 * 2 - 35 / 2);
  EXPECT_FLOAT_EQ(m.EntryX(0), -m.W / 4);
  EXPECT_FLOAT_EQ(m.EntryX(3), m.W / 4);

  Open(5, {{0, 10, 0, true}, {1, 10, 0, true}, {2, 10, 0, true}});
  auto* map = Find("Canvas/Frame/Viewport/Map");
  // The built map must agree with the bare layout above, turned into canvas units: 35 * 96 = 3360.
  EXPECT_FLOAT_EQ(map->GetComponent<engine::UiRect>()->size.y, 96.0f * 35);
  EXPECT_FLOAT_EQ(map->GetComponent<LevelsGenerator>()->built().startY, 96.0f * (10 - 17));
  // Entries zig-zag and step down by l; joints sit between them, every other one mirrored.
  for (int i = 0; i < 5; ++i) {
    const auto* r = Entry(i)->GetComponent<engine::UiRect>();
    // The centres run from 960 for entry 0 down to -960 for entry 4, in steps of 480.
    EXPECT_FLOAT_EQ(r->offset.y, 96.0f * (10 - 5 * i)) << i;
    EXPECT_FLOAT_EQ(r->offset.x, 96.0f * m.EntryX(i)) << i;
    EXPECT_FLOAT_EQ(r->size.x, 540);
    EXPECT_FLOAT_EQ(r->size.y, 720);
  }
  auto* joint1 = Find("Canvas/Frame/Viewport/Map/Joints/Joint 1");
  // The joint at 1056 is higher than the centre of entry 0 because paths link badges, not entries.
  // Badges sit 250 units above their entry's centre, at 1210 and 730 here, and the joint hangs
  // between the two.
  EXPECT_FLOAT_EQ(joint1->GetComponent<engine::UiRect>()->offset.y, 96.0f * (5 + 5 + 1));
  EXPECT_EQ(joint1->GetComponent<engine::UiImage>()->sprite, ctx->resources.LoadSprite(art::map::JointMirrored));
  EXPECT_EQ(Find("Canvas/Frame/Viewport/Map/Joints/Joint 2")->GetComponent<engine::UiImage>()->sprite,
            ctx->resources.LoadSprite(art::map::Joint));
  // Five entries have four gaps, so there is no joint after the last one.
  EXPECT_EQ(Find("Canvas/Frame/Viewport/Map/Joints")->children().size(), 4u);
}

TEST_F(LevelMapTest, TapStartsAnOpenLevelAndDragsDoNot) {
  Open(8, {{0, 10, 0, true}});
  // Only level 0 is completed, so entries 0 and 1 are open and entry 2 is the first locked one.
  const engine::Vector2 locked = engine::UiSystem::Rect(*Entry(2)->Find("Header")).Center();
  Touch(engine::TouchPhase::Began, locked);
  Touch(engine::TouchPhase::Ended, locked);
  EXPECT_FALSE(ctx->scenes.HasPendingLoad());

  // A drag that starts on an open entry scrolls instead.
  engine::Vector2 p = engine::UiSystem::Rect(*Entry(1)->Find("Header")).Center();
  const float before = Scroller().ContentY();
  Touch(engine::TouchPhase::Began, p);
  for (int i = 0; i < 5; ++i) {
    // Five moves of 20 pixels, 100 in all. Each call carries the new position together with its
    // change, so the two agree as they would for a real finger.
    p.y += 20;
    Touch(engine::TouchPhase::Moved, p, {0, 20});
  }
  Touch(engine::TouchPhase::Ended, p);
  EXPECT_EQ(ctx->scenes.CurrentName(), "level_simple_select");
  // Screen pixels are divided by the UI scale to get canvas units; one unit is left as slack. A
  // finger moving up raises the content and so shows lower entries.
  EXPECT_GT(Scroller().ContentY(), before + 100 / engine::UiSystem::Scale() - 1);

  // The drag glides on after the finger lifts, slower every frame, within the limits.
  const float released = Scroller().ContentY();
  const float v0 = Scroller().Velocity();
  EXPECT_GT(v0, 0);
  engine::Engine::RunFrames(10);
  EXPECT_GT(Scroller().ContentY(), released);
  EXPECT_LT(Scroller().Velocity(), v0);
  // Long enough for the glide to die out completely: the speed has to end at exactly 0, not just
  // become small.
  engine::Engine::RunFrames(600);
  EXPECT_EQ(Scroller().Velocity(), 0);
  EXPECT_LE(Scroller().ContentY(), Scroller().MaxY());

  // Back to the top of the map, so that the next part does not depend on where the glide ended.
  Scroller().SetContentY(Scroller().MinY());
  engine::Engine::RunFrame();
  // An entry under the top bar is out of reach.
  Scroller().SetContentY(Scroller().MinY() + 720);
  engine::Engine::RunFrame();
  const engine::UiBox bar = engine::UiSystem::Rect(*Find("Canvas/Frame/TopBar"));
  const engine::UiBox hidden = engine::UiSystem::Rect(*Entry(0));
  // Makes sure the setup still holds: entry 0 must reach up behind the bar, or the tap below would
  // test nothing.
  ASSERT_TRUE(hidden.y + hidden.h > bar.y);
  const engine::Vector2 under{hidden.Center().x, bar.y + 10};
  // The scroller does find an entry at this point, so when no level starts, that is the bar's
  // doing and not a tap that missed.
  ASSERT_NE(Scroller().EntryAt(under), nullptr);
  Touch(engine::TouchPhase::Began, under);
  Touch(engine::TouchPhase::Ended, under);
  EXPECT_FALSE(ctx->scenes.HasPendingLoad());
  Scroller().SetContentY(Scroller().MinY());
  engine::Engine::RunFrame();
  // The position is read again after the scrolling, since the entry is no longer where it was for
  // the drag.
  const engine::Vector2 open = engine::UiSystem::Rect(*Entry(1)->Find("Header")).Center();
  Touch(engine::TouchPhase::Began, open);
  Touch(engine::TouchPhase::Ended, open);
  EXPECT_EQ(ctx->scenes.CurrentName(), "main");
  // The right scene is not enough: the tapped entry's level must also be the active one, as the
  // game plays whatever was set last.
  EXPECT_EQ(LevelProvider::ActiveLevel().LevelId, 1);
}

TEST_F(LevelMapTest, WheelScrollsWithinTheLimitsAndTheBackgroundFollowsSlower) {
  Open(12);
  MapScroller& s = Scroller();
  const float top = s.MinY();
  ASSERT_FLOAT_EQ(s.ContentY(), top);
  engine::GameObject* tiles = Find("Background/Tiles");
  const engine::Camera& camera = *ctx->scenes.Current()->mainCamera;
  const float pixelsPerUnit = camera.PixelsPerUnit();
  const float before = tiles->transform().localPosition.y;

  ctx->input.mouseWheel = -2;  // towards the user: further down the map
  engine::Engine::RunFrame();
  // Set back to zero so that the frames run below bring no further scrolling.
  ctx->input.mouseWheel = 0;
  EXPECT_FLOAT_EQ(s.ContentY(), top + 2 * s.wheelStep);
  engine::Engine::RunFrames(2);  // the backdrop follows on the frames after
  // The map moved up; the backdrop moved up too, by less.
  const float mapWorld = 2 * s.wheelStep * engine::UiSystem::Scale() / pixelsPerUnit;
  float moved = tiles->transform().localPosition.y - before;
  const float wrap = 2 * scenes::MapCameraSize;
  // The backdrop repeats after one tile height of 20 world units, so its position may jump back
  // while it drifts upwards. A change from 19.5 to 0.5, say, reads as -19 and becomes 1.
  if (moved < 0) moved += wrap;
  EXPECT_GT(moved, 0);
  EXPECT_LT(moved, mapWorld);
  // Still, it stays still.
  const float still = tiles->transform().localPosition.y;
  engine::Engine::RunFrames(5);
  EXPECT_FLOAT_EQ(tiles->transform().localPosition.y, still);

  // The map is only two steps from the top, so five steps up have to stop at the limit. The -1000
  // below does the same for the bottom.
  ctx->input.mouseWheel = 5;
  engine::Engine::RunFrame();
  EXPECT_FLOAT_EQ(s.ContentY(), top);
  ctx->input.mouseWheel = -1000;
  engine::Engine::RunFrame();
  ctx->input.mouseWheel = 0;
  EXPECT_FLOAT_EQ(s.ContentY(), s.MaxY());
  // The bottom of the map meets the bottom of the view.
  const auto* map = Find("Canvas/Frame/Viewport/Map")->GetComponent<engine::UiRect>();
  // The map is centred on its offset, so this is its lower edge: half the 1920 canvas below the
  // middle, which is the bottom of the view.
  EXPECT_NEAR(s.MaxY() - map->size.y / 2, -1920.0f / 2, 1e-2);
}

TEST_F(LevelMapTest, StartPositionShowsTheNewestOpenEntries) {
  std::vector<LevelPlayResults> done;
  // Levels 0 to 9 are completed, which opens entry 10 as well although it has no result.
  for (int id = 0; id < 10; ++id) done.push_back({id, 10, 100, true});
  const LevelsGenerator& map = Open(20, done);
  EXPECT_EQ(map.built().opened, 10);
  const float y = Scroller().ContentY();
  EXPECT_FLOAT_EQ(y, map.built().startY);
  // Entry 10, the newest open one, is between the bars.
  const auto between = [&](int id) {
    // Only the header has to be clear of the bars, as it holds the number and the stars; the
    // entry's picture may run under the bottom bar. Half a pixel is allowed for rounding.
    const engine::UiBox box = engine::UiSystem::Rect(*Entry(id)->Find("Header"));
    const engine::UiBox top = engine::UiSystem::Rect(*Find("Canvas/Frame/TopBar"));
    const engine::UiBox bottom = engine::UiSystem::Rect(*Find("Canvas/Frame/BottomBar"));
    return box.y >= bottom.y + bottom.h - 0.5f && box.y + box.h <= top.y + 0.5f;
  };
  EXPECT_TRUE(between(10));

  // With an odd count open the pairs leave the newest entry low: it is lifted into view.
  engine::ScopedTestContext fresh;
  Prepare();
  const LevelsGenerator& odd = Open(20, {{0, 10, 100, true}, {1, 10, 100, true}, {2, 10, 100, true}});
  EXPECT_EQ(odd.built().opened, 3);
  // A greater content position means the map was moved further up than the computed start, which
  // brings lower entries into view.
  EXPECT_GT(Scroller().ContentY(), odd.built().startY);
  EXPECT_TRUE(between(3));
}

TEST_F(LevelMapTest, EnergyIntroductionShowsOnceAndKeysLeadAway) {
  // Both keys are stored before the map opens, because its first frame already decides whether to
  // show the introduction.
  ctx->store->SetFloat(EnergyManager::energyLeftKey, 9);
  ctx->store->SetInt(EnergyManager::showEnergyPopupKey, 1);
  Open(4);
  EXPECT_TRUE(Find("Canvas/Frame/EnergyIntroPopup")->activeSelf());
  // Showing the popup uses up its flag at once, before the player closes it. Leaving the map
  // without a tap on the button would not bring it back.
  EXPECT_FALSE(EnergyManager::ShowEnergyPopup());
  EXPECT_TRUE(ctx->store->HasKey(EnergyManager::lastEnergyExtractionDateKey));
  EXPECT_TRUE(Find("Canvas/Frame/TopBar/EnergyIndicator")->activeSelf());
  EXPECT_EQ(Find("Canvas/Frame/TopBar/EnergyIndicator/Value")->GetComponent<engine::UiText>()->text, "9");
  Find("Canvas/Frame/EnergyIntroPopup/Panel/GotItButton")->GetComponent<engine::UiButton>()->Click();
  EXPECT_FALSE(Find("Canvas/Frame/EnergyIntroPopup")->activeSelf());

  // Opened again in the same context, with the store as the first visit left it: this is what
  // proves that the introduction comes only once.
  Open(4);
  EXPECT_FALSE(Find("Canvas/Frame/EnergyIntroPopup")->activeSelf());
  ctx->input.PressKey(engine::Key::Escape);
  engine::Engine::RunFrame();
  EXPECT_EQ(ctx->scenes.CurrentName(), "main_screen");

  // Escape has left the map, so it has to be opened again before its button can be looked up.
  Open(4);
  Find("Canvas/Frame/BottomBar/TutorialButton")->GetComponent<engine::UiButton>()->Click();
  engine::Engine::RunFrame();
  EXPECT_EQ(ctx->scenes.CurrentName(), "main");
  // The tutorial is the level with id 0, the entry that the map marks with a "T".
  EXPECT_EQ(LevelProvider::ActiveLevel().LevelId, 0);
}

TEST_F(LevelMapTest, EndlessLevelsStartFromTheirPopup) {
  // With three simple levels the endless one has id 3. Its result is not completed, yet its points
  // must still appear as the best score.
  Open(3, {{3, 4200, 90, false}});
  engine::GameObject* popup = Find("Canvas/Frame/EndlessPopup");
  EXPECT_FALSE(popup->activeSelf());
  Find("Canvas/Frame/BottomBar/EndlessButton")->GetComponent<engine::UiButton>()->Click();
  EXPECT_TRUE(popup->activeSelf());
  auto* entry = Find("Canvas/Frame/EndlessPopup/Panel/Level 3");
  // The level's name, three spaces and the best score; a level without points would show its name
  // alone.
  EXPECT_EQ(entry->Find("Label")->GetComponent<engine::UiText>()->text, "L3   4200");
  entry->GetComponent<engine::UiButton>()->Click();
  // The click only asks for the new scene; the load takes place in the frame that follows.
  engine::Engine::RunFrame();
  EXPECT_EQ(ctx->scenes.CurrentName(), "main");
  EXPECT_EQ(LevelProvider::ActiveLevel().LevelId, 3);
}

TEST_F(LevelMapTest, EnergyIndicatorHidesWhileEnergyIsOff) {
  // Unlike the introduction's test, nothing about energy is stored first, so the map opens with
  // energy off.
  Open(4);
  EXPECT_FALSE(Find("Canvas/Frame/TopBar/EnergyIndicator")->activeSelf());
  EXPECT_FALSE(Find("Canvas/Frame/EnergyIntroPopup")->activeSelf());
}

TEST_F(LevelMapTest, TapAreaOnAnotherScreenOpensTheMap) {
  ctx->scenes.Register("title", [](engine::Scene& s) {
    auto* camera = s.CreateObject("Camera")->AddComponent<engine::Camera>();
    // The tap area works in world units, so the scene needs a main camera to turn touches into
    // world positions.
    s.mainCamera = camera;
    s.CreateObject("Area")->AddComponent<OpenLevels>()->SetCollider({{0, 0}, 1});
  });
  // The map reached at the end is built from this text; no results are stored, as the test asks
  // only which scene opens.
  ctx->resources.AddText("levels", LevelFile(2));
  ctx->scenes.LoadSceneNow("title");
  // The collider is a circle of radius 1 round the origin: 1.5 to the side is outside it, while
  // (0.5, 0.2) below is about 0.54 away and inside.
  const engine::Vector3 edge = ctx->scenes.Current()->mainCamera->WorldToScreenPoint({1.5f, 0, 0});
  Touch(engine::TouchPhase::Began, {edge.x, edge.y});
  EXPECT_FALSE(ctx->scenes.HasPendingLoad());
  const engine::Vector3 centre = ctx->scenes.Current()->mainCamera->WorldToScreenPoint({0.5f, 0.2f, 0});
  // Began alone opens the map; this area does not wait for the finger to lift.
  Touch(engine::TouchPhase::Began, {centre.x, centre.y});
  EXPECT_EQ(ctx->scenes.CurrentName(), "level_simple_select");
}

// Each popup, shown, lies on the screen with no two controls overlapping, on a phone and on a
// desktop window.
TEST_F(LevelMapTest, PopupsFitTheScreenAndTheirControlsDoNotOverlap) {
  ctx->resources.AddText("levels", LevelFile(2));
  // The popups of the game screen and the rating popup are built on an otherwise empty canvas, so
  // that they can be measured without a running game.
  ctx->scenes.Register("popups", [](engine::Scene& scene) {
    ui_kit::MakeCamera(scene);
    engine::GameObject* frame = ui_kit::MakeCanvas(scene);
    auto* controller = scene.CreateObject("GameController")->AddComponent<GameController>();
    scenes::BuildPlayEnergyPopups(frame, controller);
    scenes::BuildRateUsPopup(frame);
  });
  struct Size {
    int w, h;
  };
  for (const char* sceneName : {"level_simple_select", "popups"})
    for (const Size size : {Size{540, 960}, Size{1080, 2400}, Size{1280, 720}}) {
      // The size is set before the scene loads, so the whole layout is made for this screen.
      ctx->screen.width = size.w;
      ctx->screen.height = size.h;
      ctx->scenes.LoadSceneNow(sceneName);
      engine::GameObject* frame = Find("Canvas/Frame");
      for (const auto& popup : frame->children()) {
        // Popups are told from the other children of the frame by their "Panel", so a popup added
        // later is covered without naming it here.
        if (!popup->Find("Panel")) continue;
        SCOPED_TRACE(std::string(sceneName) + " " + popup->name + " " + std::to_string(size.w) + "x" + std::to_string(size.h));
        popup->SetActive(true);
        std::vector<engine::UiBox> controls;
        popup->VisitHierarchy(false, [&](const engine::GameObject& o) {
          const bool control = o.GetComponent<engine::UiButton>() != nullptr;
          // Plain containers and pictures are skipped, but returning true goes on to their
          // children, where the buttons and texts are.
          if (!control && !o.GetComponent<engine::UiText>()) return true;
          const engine::UiBox b = engine::UiSystem::Rect(o);
          EXPECT_GE(b.x, -0.5f) << o.name;
          EXPECT_GE(b.y, -0.5f) << o.name;
          EXPECT_LE(b.x + b.w, size.w + 0.5f) << o.name;
          EXPECT_LE(b.y + b.h, size.h + 0.5f) << o.name;
          if (control) {
            // Comparing each button with the ones before it covers every pair once. Texts are
            // checked against the screen only: a button's own label lies on top of it and would
            // count as an overlap.
            for (const engine::UiBox& c : controls)
              EXPECT_FALSE(b.Overlaps(c)) << o.name;
            controls.push_back(b);
          }
          return true;
        });
        // Guards against passing with nothing measured: a popup without a single button fails
        // here.
        EXPECT_GE(controls.size(), 1u);
        // Hidden again, so that each popup is measured with the others closed.
        popup->SetActive(false);
      }
    }
}

// The bars sit against the screen's safe edges at every aspect, the map's view spans the height
// between them, and each entry's stars lie on the side of its badge away from the paths (which
// leave a badge from its bottom middle towards the other column).
TEST_F(LevelMapTest, BarsMeetTheSafeEdgesAndStarsStayOffThePath) {
  struct Size {
    int w, h;
    float notch;
  };
  for (const Size size : {Size{1080, 1920, 0}, Size{720, 1280, 0}, Size{1080, 2400, 0}, Size{1080, 2400, 90}, Size{1280, 720, 0}}) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " notch " + std::to_string(size.notch));
    ctx->screen.width = size.w;
    ctx->screen.height = size.h;
    ctx->screen.safeTop = size.notch;
    // The bottom gets half the notch, so the two insets differ and a mix-up of the two edges would
    // show. For 90 on a height of 2400, the safe area runs from 45 to 2310.
    ctx->screen.safeBottom = size.notch / 2;
    // With levels 0 and 1 completed, entries 0 to 2 are open. The loop below looks at exactly
    // these, which cover both columns.
    Open(6, {{0, 10, 100, true}, {1, 10, 100, true}});
    const engine::UiBox top = engine::UiSystem::Rect(*Find("Canvas/Frame/TopBar"));
    const engine::UiBox bottom = engine::UiSystem::Rect(*Find("Canvas/Frame/BottomBar"));
    const engine::UiBox view = engine::UiSystem::Rect(*Find("Canvas/Frame/Viewport"));
    const float safeTop = static_cast<float>(size.h) - size.notch, safeBottom = size.notch / 2;
    EXPECT_NEAR(top.y + top.h, safeTop, 0.5f);
    EXPECT_NEAR(bottom.y, safeBottom, 0.5f);
    // The view reaches the safe edges themselves, so it runs on underneath both bars instead of
    // ending where they begin.
    EXPECT_NEAR(view.y, safeBottom, 0.5f);
    EXPECT_NEAR(view.y + view.h, safeTop, 0.5f);
    for (int id = 0; id < 3; ++id) {
      const float badge = engine::UiSystem::Rect(*Entry(id)->Find("Header/LevelNumberBackground")).Center().x;
      // The column is read from the badge's place on the screen, not from the id, so the check
      // does not repeat the map's own rule for sides.
      const bool leftColumn = badge < static_cast<float>(size.w) / 2;
      for (int k = 1; k <= 3; ++k) {
        const engine::UiBox star = engine::UiSystem::Rect(*Entry(id)->Find("Header/Achieved" + std::to_string(k)));
        // The star's whole box must stay on its side of the badge's centre line. In the entry
        // template the nearest stars end at -128 + 41 = -87 from that line.
        EXPECT_TRUE(leftColumn ? star.x + star.w <= badge : star.x >= badge) << "level " << id << " star " << k;
      }
    }
  }
}

}  // namespace
