// A guided level on the real game scene, played through touches: taps, swipes and button presses
// land on the controller's own gesture reading and the canvas's buttons.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/element.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "levels/level_provider.h"
#include "levels/shipped_levels_testing.h"
#include "play/bombs_left_to_use.h"
#include "play/game_controller.h"
#include "presentation/picture_names.h"
#include "presentation/sound_catalog.h"
#include "scenes/game_scene.h"
#include "services/analytics_manager.h"
#include "tutorial/level2_tutorial.h"

struct GuidedLevel : ::testing::Test {
  engine::ScopedTestContext ctx;
  scenes::GameSceneParts parts;
  GameController* c = nullptr;
  engine::RecordingAnalytics* analytics = nullptr;

  static std::string ShippedLevels() { return ShippedLevelFileText(); }

  void Start(int levelId) {
    auto recorder = std::make_unique<engine::RecordingAnalytics>();
    analytics = recorder.get();
    engine::Ctx().services.analytics = std::move(recorder);
    engine::Ctx().resources.AddText("levels", ShippedLevels());
    RegisterPictureNames(engine::Ctx().resources);
    sound::RegisterSounds(engine::Ctx().resources, false);
    Assets::Scripts::Level::LevelProvider::SetActiveLevel(levelId);
    parts = scenes::BuildGameScene(*engine::Ctx().scenes.Current());
    c = parts.controller;
    Frame();  // the level start runs in the first frame
  }

  static void Frame(std::vector<engine::Touch> touches = {}) {
    engine::Ctx().input.SetTouches(std::move(touches));
    engine::Engine::RunFrame();
  }
  static void Run(int frames) {
    for (int i = 0; i < frames; ++i) Frame();
  }
  static int Frames(double seconds) { return static_cast<int>(seconds * 60 + 0.5); }
  // Runs frames until `done` holds; false when it did not within `limit` frames.
  static bool RunUntil(const std::function<bool()>& done, int limit = 60 * 30) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }

  static engine::Vector2 ScreenPoint(float fx, float fy) {
    const auto& s = engine::Ctx().screen;
    return {fx * static_cast<float>(s.width), fy * static_cast<float>(s.height)};
  }
  // A finger down and up on the same spot over two frames.
  static void TapAt(engine::Vector2 p, int finger = 1) {
    Frame({{finger, engine::TouchPhase::Began, p, {}}});
    Frame({{finger, engine::TouchPhase::Ended, p, {}}});
  }
  // Taps the left or right half of the screen, in the band where taps move the piece.
  static void Tap(bool right) { TapAt(ScreenPoint(right ? 0.8f : 0.2f, 0.45f)); }
  // A finger that goes down, moves by `delta` over one frame and lifts.
  static void Swipe(engine::Vector2 from, engine::Vector2 delta, int finger = 2) {
    Frame({{finger, engine::TouchPhase::Began, from, {}}});
    const engine::Vector2 to{from.x + delta.x, from.y + delta.y};
    Frame({{finger, engine::TouchPhase::Moved, to, delta}});
    Frame({{finger, engine::TouchPhase::Ended, to, {}}});
  }
  static void SwipeDown() { Swipe(ScreenPoint(0.5f, 0.6f), {0, -0.35f * engine::Ctx().screen.width}); }
  // Sideways swipes in the upper part of the screen: right turns the board clockwise.
  static void SwipeSideways(bool right) {
    const float d = 0.35f * static_cast<float>(engine::Ctx().screen.width);
    Swipe(ScreenPoint(right ? 0.3f : 0.7f, 0.6f), {right ? d : -d, 0});
  }
  // Presses a canvas button with a finger at its centre.
  static void Press(engine::GameObject* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->activeInHierarchy());
    TapAt(engine::UiSystem::Rect(*button).Center(), 7);
  }

  engine::GameObject* Hint(const std::string& name) const {
    return engine::Ctx().scenes.Current()->Find("Tutorial/TutorialObjects/" + name);
  }
  bool HintShown(const std::string& name) const {
    engine::GameObject* h = Hint(name);
    return h && h->activeSelf();
  }

  // Cells of a ring that hold a shape element.
  int ShapesOnRing(int radius) const {
    int n = 0;
    for (const CellTransform& cell : CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(radius))
      if (parts.board->OccupiedByShape(cell)) ++n;
    return n;
  }

  bool LumpOnBoard() const {
    for (const auto& entry : parts.board->Cells())
      if (parts.board->IsOccupiedByElementOfType(entry.first, {Element::TypeEnum::lump})) return true;
    return false;
  }

  // The tutorial events sent so far, as "TutorialStart:Step".
  std::vector<std::string> TutorialEvents() const {
    std::vector<std::string> out;
    for (const auto& r : analytics->records)
      if (r.name == "TutorialStart" || r.name == "TutorialComplete") {
        std::string step;
        for (const auto& [k, v] : r.values)
          if (k == "TutorialType") step = v;
        out.push_back(r.name + ":" + step);
      }
    return out;
  }

  // Plays the guided level 1 (started already) as a player who waits `gap` seconds once a step
  // lets them act, then drops the piece or throws the bomb. `allowed(canDrop)` runs when a step's
  // action becomes allowed; `frame()` runs one frame and returns false to stop. Ends with the
  // tutorial and every control given back, or after a minute.
  struct Level1Play {
    bool dropped = false, bombed = false;
  };
  Level1Play PlayLevel1(double gap, const std::function<void(bool canDrop)>& allowed,
                        const std::function<bool()>& frame) {
    using Assets::Scripts::Tutorial::Level2Tutorial;
    using S2 = Level2Tutorial::Level2TutorialStatus;
    using Flags = GameStateSettings;
    Level1Play play;
    auto* t = engine::Ctx().scenes.Current()->Find("Tutorial")->GetComponent<Level2Tutorial>();
    EXPECT_NE(t, nullptr);
    if (!t) return play;
    double allowedSince = -1;
    for (int n = 0; n < Frames(60) && !(t->currentStatus == S2::TutorialEnded && c->StateSettings == Flags::All); ++n) {
      const Flags f = c->StateSettings;
      const bool canDrop = t->currentStatus == S2::PendingShapeLanded && HasFlag(f, Flags::AbleToDropShape) && !play.dropped;
      const bool canBomb = t->currentStatus == S2::PendingDropBomb && HasFlag(f, Flags::DropBomb) && !play.bombed;
      if (canDrop || canBomb) {
        if (allowedSince < 0) {
          allowedSince = engine::Ctx().clock.Time();
          allowed(canDrop);
        }
        if (engine::Ctx().clock.Time() - allowedSince >= gap - 1e-9) {
          if (canDrop) {
            c->DropDown();
            play.dropped = true;
          } else {
            parts.bombs->UseBomb();
            play.bombed = true;
          }
          allowedSince = -1;
        }
      }
      if (!frame()) break;
    }
    return play;
  }
};
