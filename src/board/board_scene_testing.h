// A headless board scene for tests and benchmarks: a fresh engine context, picture names, a
// camera and a wired board with its spawner and templates, plus helpers that lay pieces out from
// a few coordinates and draw the board as text.
#pragma once
#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "scenes/board_templates.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "presentation/behaviour_extension.h"
#include "presentation/picture_names.h"

// Shape elements saved into the given cells; a lump gives way, any other occupant raises.
inline void PlaceShapesOn(Board& board, Spawner& spawner, const std::vector<CellTransform>& cells, bool withLump) {
  for (const auto& c : cells) {
    Element* e = spawner.GenerateShapeElement(c.X, c.Y);
    if (withLump) e->SaveLump();
    board.SaveToBoard(*e, 0, 0, false, true);
  }
}
// Core extensions saved into the given cells; the emptied containers go.
inline void PlaceExtensionsOn(Board& board, Spawner& spawner, const std::vector<CellTransform>& cells) {
  for (const auto& c : cells) {
    ElementContainer* ext = spawner.GenerateExtension(c.X, c.Y);
    board.SaveToBoard(*ext, false);
    engine::Destroy(ext->gameObject());
  }
}

class BoardTestScene {
 public:
  using Cells = std::vector<CellTransform>;
  using LevelDescription = Assets::Scripts::Level::LevelDescription;

  explicit BoardTestScene(uint64_t seed = 1) : ctx_(seed) {
    RegisterPictureNames(engine::Ctx().resources);
    scene = engine::Ctx().scenes.Current();
    parts = BoardTemplates::CreateBoard(*scene);
    board = parts.board;
    spawner = parts.spawner;
    camera = parts.camera;
    // Lumps lying on the board: their generator is scene content of its own; a plain template here.
    lumpTemplate = scene->CreateTemplate("Lump");
    lumpTemplate->AddComponent<Element>()->ElementType = Element::TypeEnum::lump;
    lumpTemplate->AddComponent<engine::SpriteRenderer>();
  }

  // A level with the given zone radius and staged changes (one list of cells per step; with none,
  // one empty starting step), set on the board.
  std::shared_ptr<LevelDescription> MakeLevel(int zone, std::vector<Cells> steps = {}, int levelId = 5) const {
    auto level = std::make_shared<LevelDescription>();
    level->LevelId = levelId;
    level->GameZoneSize = zone;
    if (steps.empty()) steps.emplace_back();
    for (const auto& cells : steps) {
      LevelChangeStep step;
      for (const auto& c : cells) step.Changes.push_back({c, Assets::Scripts::Level::LevelChangeOperation::Add});
      level->ChangeSteps.push_back(std::move(step));
    }
    return level;
  }
  std::shared_ptr<LevelDescription> SetLevel(int zone, std::vector<Cells> steps = {}, bool buildMode = false) {
    level = MakeLevel(zone, std::move(steps));
    board->SetLevel(level, buildMode);
    return level;
  }

  // Shape elements saved into the given cells; a lump gives way, any other occupant raises.
  void PlaceShapes(const Cells& cells, bool withLump = false) { PlaceShapesOn(*board, *spawner, cells, withLump); }
  void PlaceExtensions(const Cells& cells) {
    PlaceExtensionsOn(*board, *spawner, cells);
  }
  void PlaceLumps(const Cells& cells) {
    for (const auto& c : cells) {
      Element* tmpl = lumpTemplate->GetComponent<Element>();
      tmpl->Xdelta = c.X;
      tmpl->Ydelta = c.Y;
      Element* e = BehaviourExtension::Generate(*parts.object, *tmpl, c.X, c.Y);
      board->SaveToBoard(*e, 0, 0, false, false);
    }
  }
  // A falling container (not on the board) at `at` with elements at the given deltas.
  ElementContainer* MakeShape(CellTransform at, const Cells& deltas) {
    engine::GameObject* tmpl = scene->CreateTemplate("TestShape");
    auto* c = tmpl->AddComponent<ElementContainer>();
    for (const auto& d : deltas) {
      auto* e = tmpl->CreateChild("e")->AddComponent<Element>();
      e->Xdelta = d.X;
      e->Ydelta = d.Y;
    }
    return BehaviourExtension::Generate(*parts.object, *c, at.X, at.Y);
  }

  // One letter per cell: '.' empty, 'S' shape, 's' shape with a lump, 'E' extension, 'C' core,
  // 'L' lump, 'F' falling extension, 'P' plume; ' ' off the board.
  char At(CellTransform c) const {
    const Cell* cell = board->GetCell(c);
    if (!cell) return ' ';
    const Element* e = cell->GetElement();
    if (!cell->Occupied()) return '.';
    if (!e) return '?';
    switch (e->ElementType) {
      case Element::TypeEnum::shape: return e->HaveLump() ? 's' : 'S';
      case Element::TypeEnum::extension: return 'E';
      case Element::TypeEnum::falling_extension: return 'F';
      case Element::TypeEnum::core: return 'C';
      case Element::TypeEnum::lump: return 'L';
      case Element::TypeEnum::plume: return 'P';
    }
    return '?';
  }
  // Occupied cells of a kind (by letter), in store order.
  Cells Occupied(char kind) const {
    Cells out;
    for (const auto& [ct, cell] : board->Cells())
      if (At(ct) == kind) out.push_back(ct);
    return out;
  }
  // The zone (radius `radius`, default the board's) drawn as on screen: one text row per half
  // cell height, columns by X.
  std::string Dump(int radius = -1) const {
    if (radius < 0) radius = board->GameZoneSize();
    std::string out;
    for (int row = -2 * radius; row <= 2 * radius; ++row) {
      std::string line;
      for (int x = -radius; x <= radius; ++x) {
        const int twiceY = row - x;
        char ch = ' ';
        if ((twiceY % 2) == 0) {
          const CellTransform c(x, twiceY / 2);
          if (c.GetCircleRadius() <= radius) ch = At(c);
        }
        line += ch;
        line += ' ';
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
    }
    return out;
  }

  void Frames(int n = 1) { engine::Engine::RunFrames(n); }

 private:
  engine::ScopedTestContext ctx_;

 public:
  engine::Scene* scene = nullptr;
  BoardTemplates::BoardParts parts;
  Board* board = nullptr;
  Spawner* spawner = nullptr;
  engine::Camera* camera = nullptr;
  engine::GameObject* lumpTemplate = nullptr;
  std::shared_ptr<LevelDescription> level;
};
