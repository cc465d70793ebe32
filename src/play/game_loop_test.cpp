// The level play loop on the real game scene: fall timing per level, pause and the countdown,
// the ShapeFalling flag, dropping, the speed-up rule and the level build mode.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "board/board.h"
#include "board/element.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "levels/level_provider.h"
#include "levels/shipped_levels_testing.h"
#include "play/game_controller.h"
#include "play/level_authoring.h"
#include "presentation/picture_names.h"
#include "presentation/sound_catalog.h"
#include "presentation/time_counter_logic.h"
#include "scenes/authoring_band.h"
#include "scenes/game_scene.h"

namespace {

using Assets::Scripts::Level::LevelProvider;

// Every test gets a fresh engine context, and Start fills the rest: parts keeps what the scene
// builder returned, and c points at the controller inside it, null until then. Nothing moves by
// itself: time passes only when a test runs frames, so a check can be placed on the exact frame of
// a step.
struct GameLoop : ::testing::Test {
  engine::ScopedTestContext ctx;
  scenes::GameSceneParts parts;
  GameController* c = nullptr;

  // The level text, pictures and sounds are registered and the active level is chosen before the
  // scene is built on them. The single frame at the end lets the level start run, so a test finds
  // the first shape present when this returns, except in build mode, which has none.
  void Start(int levelId, scenes::GameSceneOptions options = {}) {
    engine::Ctx().resources.AddText("levels", ShippedLevelFileText());
    RegisterPictureNames(engine::Ctx().resources);
    sound::RegisterSounds(engine::Ctx().resources, false);
    LevelProvider::SetActiveLevel(levelId);
    parts = scenes::BuildGameScene(*engine::Ctx().scenes.Current(), options);
    c = parts.controller;
    engine::Engine::RunFrame();  // the level start runs in the first frame
  }
  // 9999 stands for "no shape", so a comparison with a row fails plainly instead of reading
  // through a null pointer.
  int ShapeY() const { return c->m_activeShape ? c->m_activeShape->m_Y : 9999; }
  // A level that gives 0 leaves the choice to the controller's default, so the expected interval
  // must make the same substitution.
  float Interval() const {
    const float i = LevelProvider::ActiveLevel().InitialDownTimeInterval;
    return i == 0 ? GameController::DefaultDownTimeInterval : i;
  }
  // Converts seconds at 60 frames each. The added half rounds to the nearest frame, so a product
  // just under a whole number does not lose one: 0.3 s gives 18.5, cut to 18.
  static int Frames(double seconds) { return static_cast<int>(seconds * 60 + 0.5); }
  void Run(int frames) { engine::Engine::RunFrames(frames); }
};

// Level 5 holds its first shape for 2 s, which is 120 frames: after 119 it must still be in the
// start row and one frame later exactly one row on. Checking both sides of the boundary catches a
// step that comes early as well as one that comes late.
TEST_F(GameLoop, FirstShapeWaitsItsLevelsPauseThenStepsEveryInterval) {
  Start(5);
  ASSERT_NE(c->m_activeShape, nullptr);
  EXPECT_EQ(ShapeY(), GameController::ShapeStartY);
  Run(Frames(2.0) - 1);  // the clock read at the start frame plus 2 s
  EXPECT_EQ(ShapeY(), GameController::ShapeStartY);
  Run(1);
  EXPECT_EQ(ShapeY(), GameController::ShapeStartY + 1);
  // Between its steps the piece stands still: a loop that sleeps meanwhile is woken for the step.
  const double step = ctx->Time() + Interval();
  // The interval is run as a half, the remainder less one frame, and the last frame. Subtracting
  // the same integer half keeps the total exact for odd counts too: 37 frames run as 18, 18 and 1.
  Run(Frames(Interval()) / 2);
  EXPECT_NEAR(ctx->clock.NextWake(), step, 1e-4);
  Run(Frames(Interval()) - 1 - Frames(Interval()) / 2);
  EXPECT_EQ(ShapeY(), GameController::ShapeStartY + 1);
  Run(1);
  EXPECT_EQ(ShapeY(), GameController::ShapeStartY + 2);
}

// An empty custom value means no override, so the pause follows from the level and from whether
// the shape is the run's first.
struct PauseCase {
  int level;
  bool first;
  std::optional<float> custom;
  float expected;
};

// Only level 1 is expected to treat its first shape differently, 1 s against 4 s afterwards. A
// custom interval wins over the level's value, as the two 0.5 s cases show.
TEST_F(GameLoop, DownTimePausePerLevel) {
  const PauseCase cases[] = {
      {0, true, {}, 4.0f},  {0, false, {}, 4.0f}, {1, true, {}, 1.0f},  {1, false, {}, 4.0f},
      {2, true, {}, 4.0f},  {3, true, {}, 2.0f},  {5, false, {}, 2.0f}, {10, true, {}, 2.0f},
      {11, true, {}, 1.0f}, {12, false, {}, 1.0f}, {5, true, 0.5f, 0.5f}, {1, true, 0.5f, 0.5f},
  };
  Start(2);
  for (const auto& k : cases) {
    auto level = std::make_shared<Assets::Scripts::Level::LevelDescription>();
    level->LevelId = k.level;
    // Each case swaps in progress for a description on which only the id was set. No frame runs
    // between the cases, so the play loop never acts on these stand-alone descriptions.
    c->m_progressInfo = std::make_shared<GameProgressInfo>(level);
    c->CustomDownTimeInterval = k.custom;
    EXPECT_FLOAT_EQ(c->GetShapeDownTimePause(k.first), k.expected) << "level " << k.level << " first " << k.first;
  }
}

TEST_F(GameLoop, ShapeFallingFlagHoldsThePieceAndItStepsOnTheFrameTheFlagReturns) {
  Start(12);
  Run(Frames(1.0));
  const int y = ShapeY();
  // Clears this one flag and leaves the others set, so the standstill can only come from it.
  c->StateSettings = GameStateSettings::All & ~GameStateSettings::ShapeFalling;
  Run(Frames(3.0));
  EXPECT_EQ(ShapeY(), y);
  c->StateSettings = GameStateSettings::All;
  Run(1);
  // Three seconds of missed steps are not made up: the overdue step comes at once, and it is a
  // single one.
  EXPECT_EQ(ShapeY(), y + 1);
}

TEST_F(GameLoop, EscapePausesAndTheResumeCountsDownThreeSeconds) {
  Start(12);
  engine::Ctx().input.PressKey(engine::Key::Escape);
  Run(1);
  EXPECT_TRUE(c->m_pause);
  EXPECT_TRUE(c->m_pausePopup->activeSelf());
  const int y = ShapeY();
  engine::Ctx().input.PressKey(engine::Key::Escape);  // does nothing while paused
  Run(Frames(5.0));
  EXPECT_TRUE(c->m_pause);
  EXPECT_EQ(ShapeY(), y);

  // Resuming closes the popup at once but keeps the pause flag set until the countdown has run
  // out. The counter already reads 3 before any frame has run, then changes once a second.
  c->SwitchPause(true);  // the resume button
  EXPECT_FALSE(c->m_pausePopup->activeSelf());
  ASSERT_TRUE(c->m_timeCounterPopup->activeSelf());
  auto* text = c->m_timeCounterPopup->Find("PopupElements/TimeLeft")->GetComponent<engine::UiText>();
  EXPECT_EQ(text->text, "3");
  Run(Frames(1.0));
  EXPECT_EQ(text->text, "2");
  Run(Frames(1.0));
  EXPECT_EQ(text->text, "1");
  EXPECT_TRUE(c->m_pause);
  Run(Frames(1.0));
  EXPECT_FALSE(c->m_pause);
  EXPECT_FALSE(c->m_timeCounterPopup->activeSelf());
}

TEST_F(GameLoop, CountdownRefusesZeroSeconds) {
  Start(12);
  auto* counter = c->m_timeCounterPopup->GetComponent<TimeCounterLogic>();
  EXPECT_THROW(
      {
        try {
          counter->StartTimeCountDown(0, [] {});
        } catch (const std::invalid_argument& e) {
          EXPECT_STREQ(e.what(), "secondsToCount should be greater than zero!");
          // The message is checked inside the block, so the exception has to be thrown on, or
          // EXPECT_THROW would see none.
          throw;
        }
      },
      std::invalid_argument);
}

TEST_F(GameLoop, DroppedPieceStepsEverySixHundredthsThenTheNextOneFallsNormally) {
  Start(12);
  Run(Frames(1.0));
  const int y = ShapeY();
  c->DropDown();
  // The drop does not wait for the rest of the current interval: its first step comes on the very
  // next frame.
  Run(1);
  EXPECT_EQ(ShapeY(), y + 1);
  Run(4);  // 0.06 s is 3.6 frames: the next step comes on the 4th
  EXPECT_EQ(ShapeY(), y + 2);
  Run(4);
  EXPECT_EQ(ShapeY(), y + 3);
  EXPECT_TRUE(c->m_dropShape);
}

TEST_F(GameLoop, WithoutCollapseFlagALandedShapeIsSavedAndTheNextAppearsAtOnce) {
  Start(12);
  c->StateSettings = GameStateSettings::All & ~GameStateSettings::AbleToCollapseAndCompress;
  ElementContainer* first = c->m_activeShape;
  int landed = 0;
  c->OnShapeLanded += [&] { ++landed; };
  c->DropDown();
  // The limit of 600 frames, 10 s, turns a landing that never comes into a failed assertion
  // instead of an endless loop. The loop stops on the landing frame, so the checks below see the
  // next shape without a further frame.
  for (int i = 0; i < 600 && landed == 0; ++i) Run(1);
  ASSERT_EQ(landed, 1);
  ASSERT_NE(c->m_activeShape, nullptr);
  EXPECT_NE(c->m_activeShape, first);
  EXPECT_EQ(ShapeY(), GameController::ShapeStartY);
  EXPECT_FALSE(parts.board->GetElementsOfType(Element::TypeEnum::shape).empty());
}

// From 0.6 the eighth speed-up gives about 0.2583 and the ninth about 0.2325. The ninth is still
// granted, and after it no further one is.
TEST_F(GameLoop, SpeedUpGoesByNinetyPercentAndStopsAtTheFirstValueBelowTheLimit) {
  Start(12);
  c->m_downTimeInterval = 0.6f;
  c->m_nextSpeedIncreaseElementsCollected = 0;
  c->IncreaseSpeed(0);  // nothing cleaned yet: no speed-up
  EXPECT_FLOAT_EQ(c->m_downTimeInterval, 0.6f);
  float expected = 0.6f;
  int sum = 0;
  for (int i = 0; i < 9; ++i) {
    // Each speed-up moves the mark to the sum plus 10, so steps of 11 just pass it every time: 11
    // passes 0, 22 passes 21, 33 passes 32.
    sum += 11;
    c->IncreaseSpeed(sum);
    expected *= 0.9f;
    EXPECT_FLOAT_EQ(c->m_downTimeInterval, expected) << "speed-up " << i + 1;
  }
  EXPECT_NEAR(c->m_downTimeInterval, 0.2325f, 0.0001f);
  // A sum this far past the mark shows that the interval itself, not the element count, refuses
  // the tenth speed-up.
  c->IncreaseSpeed(1000000);
  EXPECT_FLOAT_EQ(c->m_downTimeInterval, expected);
}

TEST_F(GameLoop, SpeedUpNeedsMoreThanTenFurtherElements) {
  Start(12);
  c->m_downTimeInterval = 0.6f;
  c->m_nextSpeedIncreaseElementsCollected = 0;
  // 6 is more than the mark of 0, so the speed rises and the mark becomes 16. That is why 16
  // changes nothing below and 17 does.
  c->IncreaseSpeed(6);
  EXPECT_FLOAT_EQ(c->m_downTimeInterval, 0.54f);
  c->IncreaseSpeed(16);  // 6 + 10 is not more than the mark
  EXPECT_FLOAT_EQ(c->m_downTimeInterval, 0.54f);
  c->IncreaseSpeed(17);
  EXPECT_FLOAT_EQ(c->m_downTimeInterval, 0.54f * 0.9f);
}

TEST_F(GameLoop, BuildModeClickTogglesAnExtensionAndLogsItsLine) {
  std::vector<std::string> lines, notes;
  // Both outputs are hooked up before Start, because the level start already writes the heading
  // line and two notes.
  AuthoringOutput().line = [&](const std::string& l) { lines.push_back(l); };
  AuthoringOutput().note = [&](const std::string& n) { notes.push_back(n); };
  scenes::GameSceneOptions options;
  options.levelBuildMode = true;
  Start(12, options);
  EXPECT_EQ(c->m_activeShape, nullptr);  // no shape in build mode
  EXPECT_EQ(lines, std::vector<std::string>{"<!-- level 12 -->"});
  // Where the lines go, then the level's extensions as the board holds them.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(notes[0].find("no data folder"), std::string::npos) << notes[0];
  EXPECT_NE(notes[1].find(c->DisplayLevelCoordinates()), std::string::npos);
  const CellTransform cell(2, -3);
  // The cell must begin empty, or the first click would remove an extension instead of placing
  // one.
  ASSERT_FALSE(parts.board->GetCell(cell)->Occupied());
  const engine::Vector3 world = cell.ToWorldCoordinates(parts.board->transform().position());
  // The click goes through the scene's own camera, so the test also covers the way back from a
  // screen point to a cell.
  const engine::Vector3 screen = parts.camera->WorldToScreenPoint(world);
  engine::Ctx().input.mousePosition = {screen.x, screen.y};
  engine::Ctx().input.PressMouse(0);
  Run(1);
  ASSERT_TRUE(parts.board->GetCell(cell)->Occupied());
  EXPECT_EQ(parts.board->GetCellElement(cell)->ElementType, Element::TypeEnum::extension);
  EXPECT_TRUE(engine::Ctx().log.Contains("<LevelElementChangeInfo X=\"2\" Y=\"-3\" />"));
  // The mouse has not moved, so the second click hits the same cell and takes the extension away.
  engine::Ctx().input.PressMouse(0);
  Run(1);
  EXPECT_FALSE(parts.board->GetCell(cell)->Occupied());
  // Removing writes the same line as placing, so the cell appears twice after the heading.
  EXPECT_EQ(lines, (std::vector<std::string>{"<!-- level 12 -->", "<LevelElementChangeInfo X=\"2\" Y=\"-3\" />",
                                             "<LevelElementChangeInfo X=\"2\" Y=\"-3\" />"}));
  // Enter lists the board's extensions again.
  engine::Ctx().input.PressKey(engine::Key::Return);
  Run(1);
  EXPECT_EQ(notes.size(), 3u);
}

TEST_F(GameLoop, CoordinateLabelsAndTheAuthoringBandShowInBuildModeOnly) {
  for (const bool buildMode : {true, false}) {
    SCOPED_TRACE(buildMode);
    // Each pass builds its scene in a context of its own, so the labels and band of the build mode
    // pass cannot turn up in the normal one.
    engine::ScopedTestContext fresh;
    scenes::GameSceneOptions options;
    options.levelBuildMode = buildMode;
    Start(12, options);
    engine::GameObject* labels = parts.board->gameObject()->Find(CoordinateLabelsName);
    EXPECT_EQ(parts.canvas->Find(scenes::AuthoringBandName) != nullptr, buildMode);
    if (!buildMode) {
      EXPECT_EQ(labels, nullptr);
      continue;
    }
    ASSERT_NE(labels, nullptr);
    // One label per cell of the zone, at its cell, reading the numbers its line would carry.
    const int zone = parts.board->GameZoneSize();
    // The centre plus rings of 6, 12, 18 and so on cells: a zone of 2 has 1 + 6 + 12 = 19, which
    // is 1 + 3 x 2 x 3.
    EXPECT_EQ(labels->children().size(), static_cast<size_t>(1 + 3 * zone * (zone + 1)));
    engine::GameObject* label = labels->Find("(2,-3)");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<engine::WorldText>()->text, "2,-3");
    const engine::Vector3 at = CellTransform(2, -3).ToWorldCoordinates(parts.board->transform().position());
    EXPECT_NEAR(label->transform().position().x, at.x, 1e-4f);
    EXPECT_NEAR(label->transform().position().y, at.y, 1e-4f);
  }
}

}  // namespace

namespace {

TEST_F(GameLoop, DesktopKeysDriveTheActions) {
  Start(12);
  Run(Frames(1.0));
  int moves = 0, turns = 0, boardTurns = 0, drops = 0;
  // Left and right share a counter, as do the two board turns: the test proves that each key
  // causes one action, not which direction it takes.
  c->OnShapeMoveRight += [&] { ++moves; };
  c->OnShapeMoveLeft += [&] { ++moves; };
  c->OnShapeManualRotate += [&] { ++turns; };
  c->OnMapRotateLeft += [&] { ++boardTurns; };
  c->OnMapRotateRight += [&] { ++boardTurns; };
  c->OnShapeDrop += [&] { ++drops; };
  const engine::Key keys[] = {engine::Key::Left, engine::Key::Right, engine::Key::Up, engine::Key::Q, engine::Key::E,
                              engine::Key::Space};
  // The keys go one at a time, because a board turn takes several frames. Space comes last, since
  // the drop sends the piece down.
  for (engine::Key k : keys) {
    engine::Ctx().input.PressKey(k);
    Run(1);
    Run(Frames(0.3));  // let a board turn finish
  }
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(turns, 1);
  EXPECT_EQ(boardTurns, 2);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(parts.board->Angle(), 0);  // one turn each way
}

}  // namespace
