// A headless game scene for tests and benchmarks: a fresh engine context with a level file made
// from a few level records, the real game scene built around the chosen level, and helpers that
// lay pieces on the board, replace the falling piece and run frames until something happens.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_scene_testing.h"
#include "board/element.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "services/level_progress_manager.h"
#include "levels/level_provider.h"
#include "play/game_controller.h"
#include "play/spawner.h"
#include "presentation/behaviour_extension.h"
#include "presentation/picture_names.h"
#include "presentation/sound_catalog.h"
#include "scenes/game_scene.h"

class GameTestScene {
 public:
  using Cells = std::vector<CellTransform>;
  struct Step {
    int elementsToClean = 0;
    Cells cells;
  };
  struct Level {
    int id = 5;
    bool infinite = false;
    int zone = 7;
    std::vector<Step> steps{Step{}};
    int twoStars = 1000, threeStars = 5000;
    std::string leaderboard;
    float interval = 0;
  };

  explicit GameTestScene(uint64_t seed = 1) : ctx_(seed) {
    RegisterPictureNames(engine::Ctx().resources);
    sound::RegisterSounds(engine::Ctx().resources, false);
    engine::Ctx().screen.width = 1080;
    engine::Ctx().screen.height = 1920;
  }

  static std::string LevelXml(const std::vector<Level>& levels) {
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Levels>\n";
    for (const Level& l : levels) {
      x += "<LevelDescription LevelId=\"" + std::to_string(l.id) + "\" Name=\"L" + std::to_string(l.id) + "\" Type=\"" +
           (l.infinite ? "Infinite" : "Simple") + "\" GameZoneSize=\"" + std::to_string(l.zone) +
           "\" Core=\"Hexa1_v1\" Skin=\"Turq\" InitialDownTimeInterval=\"" + std::to_string(l.interval) + "\"" +
           (l.leaderboard.empty() ? "" : " LeaderboardId=\"" + l.leaderboard + "\"") + ">\n<ChangeSteps>\n";
      for (const Step& s : l.steps) {
        x += "<LevelChangeStep ElementsToClean=\"" + std::to_string(s.elementsToClean) +
             "\"><ChangeApplied>false</ChangeApplied><Changes>\n";
        for (const auto& c : s.cells)
          x += "<LevelElementChangeInfo Operation=\"Add\" X=\"" + std::to_string(c.X) + "\" Y=\"" + std::to_string(c.Y) +
               "\" />\n";
        x += "</Changes></LevelChangeStep>\n";
      }
      x += "</ChangeSteps><ElementPriceAtRadius><int>66</int></ElementPriceAtRadius><GoldStarsInfo><TwoStarsPoints>" +
           std::to_string(l.twoStars) + "</TwoStarsPoints><ThreeStarsPoints>" + std::to_string(l.threeStars) +
           "</ThreeStarsPoints></GoldStarsInfo></LevelDescription>\n";
    }
    return x + "</Levels>\n";
  }

  // Builds the game scene for `level` (level 1 exists too, as the catalogue wants a first level)
  // and runs the first frame: the level starts.
  void Start(const Level& level) {
    std::vector<Level> levels{level};
    if (level.id != 1) levels.push_back(Level{.id = 1});
    engine::Ctx().resources.AddText("levels", LevelXml(levels));
    Assets::Scripts::Level::LevelProvider::SetActiveLevel(level.id);
    parts = scenes::BuildGameScene(*engine::Ctx().scenes.Current());
    controller = parts.controller;
    board = parts.board;
    spawner = parts.spawner;
    Frames(1);
  }

  void PlaceShapes(const Cells& cells, bool withLump = false) { PlaceShapesOn(*board, *spawner, cells, withLump); }
  void PlaceExtensions(const Cells& cells) { PlaceExtensionsOn(*board, *spawner, cells); }
  // The ring's cells except `except`.
  static Cells Ring(int r, const Cells& except = {}) {
    Cells out;
    for (const auto& c : CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(r))
      if (std::find(except.begin(), except.end(), c) == except.end()) out.push_back(c);
    return out;
  }

  // Replaces the falling piece by a shape with elements at `deltas`, standing at `at`.
  ElementContainer* SetFalling(CellTransform at, const Cells& deltas) {
    if (controller->m_activeShape) engine::Destroy(controller->m_activeShape->gameObject());
    engine::GameObject* tmpl = engine::Ctx().scenes.Current()->CreateTemplate("TestShape");
    auto* c = tmpl->AddComponent<ElementContainer>();
    for (const auto& d : deltas) {
      engine::GameObject* o = tmpl->CreateChild("e");
      auto* e = o->AddComponent<Element>();
      e->Xdelta = d.X;
      e->Ydelta = d.Y;
      o->AddComponent<engine::SpriteRenderer>();
    }
    controller->m_activeShape = BehaviourExtension::Generate(*board->gameObject(), *c, at.X, at.Y);
    controller->InvalidateGhost();
    return controller->m_activeShape;
  }

  // Drops the falling piece and runs frames until it has landed.
  void DropAndLand() {
    ElementContainer* piece = controller->m_activeShape;
    controller->DropDown();
    RunUntil([&] { return controller->m_activeShape != piece || controller->gameOver(); }, 2000);
  }

  // Runs frames until `done` holds; false when it never did within `maxFrames`.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
  // Until the landing's rounds have ended and the next piece falls, or the run ended.
  bool Settle(int maxFrames = 3000) {
    return RunUntil([&] { return (!controller->Resolving() && controller->m_activeShape) || controller->gameOver(); },
                    maxFrames);
  }

  char At(CellTransform c) const {
    const Element* e = board->GetCellElement(c);
    if (!e) return board->GetCell(c) ? '.' : ' ';
    switch (e->ElementType) {
      case Element::TypeEnum::shape: return e->HaveLump() ? 's' : 'S';
      case Element::TypeEnum::extension: return 'E';
      case Element::TypeEnum::core: return 'C';
      case Element::TypeEnum::lump: return 'L';
      default: return '?';
    }
  }
  Cells Occupied(char kind) const {
    Cells out;
    for (const auto& [ct, cell] : board->Cells())
      if (At(ct) == kind) out.push_back(ct);
    return out;
  }

  void Frames(int n) { engine::Engine::RunFrames(n); }
  engine::Context& ctx() const { return engine::Ctx(); }

 private:
  engine::ScopedTestContext ctx_;

 public:
  scenes::GameSceneParts parts;
  GameController* controller = nullptr;
  Board* board = nullptr;
  Spawner* spawner = nullptr;
};
