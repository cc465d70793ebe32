// The board store: layout for a level, staged changes, queries, movement checks and writes.
#include "board/board.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/context.h"
#include "board/orthographic_size_calculator.h"

namespace {
using Type = Element::TypeEnum;
constexpr const char* NoSuchCell = "AAAA!!!! NO SUCH CELL IN BOARD!!!";
// The core's z is set outright, while the cell icons take theirs from the cell's own position.
constexpr float CoreDepth = -5.0f;
}  // namespace

// ---- Set-up ----

void Board::SetLevel(std::shared_ptr<LevelDescription> level, bool levelBuildMode) {
  if (!level) {
    engine::Ctx().log.Error("Board.SetLevel: no level given");
    return;
  }
  // Comes before FillBoard, which reads the camera's orthographicSize to decide which cells are
  // worth building.
  if (m_camera) OrthographicSizeCalculator::SetCameraOrthographicSize(*level, *m_camera);

  m_activeLevel = level;
  // FillBoard compares each cell's radius with this to choose its template, and BlocksAfterTurn
  // uses it as the edge of what turns.
  m_gameZoneSize = level->GameZoneSize;

  // The templates take the skin before any cell is made from them.
  if (m_pictures) {
    if (m_gameFieldRenderer)
      m_gameFieldRenderer->sprite = m_pictures->FindGameBoardSprite(level->Skin, m_gameZoneSize).Sprite;
    auto skin = [](engine::GameObject* tmpl, const Assets::Scripts::SpriteRenderInfo& info) {
      if (!tmpl) return;
      if (auto* r = tmpl->GetComponent<engine::SpriteRenderer>()) r->sprite = info.Sprite;
    };
    skin(m_outOfGameCellTemplate, m_pictures->FindOuterHexSprite(level->Skin));
    skin(m_cellTemplate, m_pictures->FindInnerHexSprite(level->Skin));
  }

  FillBoard(level->Core);

  // These point into the level's own ChangeSteps, so that vector must not grow or shrink while the
  // sequence runs. ApplyLevelChanges holds the level itself alive.
  std::vector<LevelChangeStep*> steps;
  if (levelBuildMode) {
    for (auto& s : level->ChangeSteps) steps.push_back(&s);
  } else if (!level->ChangeSteps.empty()) {
    // In play only the first step is laid out here, as the starting layout; the build mode applies
    // them all in order.
    steps.push_back(&level->ChangeSteps.front());
  } else {
    // Such a level has no starting layout; it is played on the bare core.
    engine::Ctx().log.Error("Level " + std::to_string(level->LevelId) + " has no change steps!");
  }
  engine::StartSequence(gameObject(), ApplyLevelChanges(std::move(steps), false));
}

void Board::FillBoard(Assets::Scripts::Level::CoreType coreType) {
  // Destroy a previous layout: the store is built once per level.
  for (auto& [ct, cell] : m_board) {
    // Icon and occupant are separate objects: DestroyOccupant leaves the icon in place, so a
    // rebuild has to destroy both.
    engine::Destroy(cell.CellIcon());
    DestroyOccupant(cell);
  }
  m_board.clear();
  m_occupiedSlotsAt = UINT64_MAX;
  m_orbitsZone = {-1, -1};
  m_ringCellsFor = -1;

  const engine::Camera* cam = m_camera;
  if (!cam)
    if (auto* scene = gameObject()->OwningScene()) cam = scene->mainCamera;
  // Infinite limits make the visibility test below pass for every cell when there is no camera.
  float hx = INFINITY, hy = INFINITY;
  if (cam) {
    // Half the view in world units, plus a margin of 2 so that cells cut by the screen's edge are
    // still built. An orthographicSize of 10 with an aspect of 0.5 gives hx = 7 and hy = 12.
    hx = cam->orthographicSize * cam->aspect() + 2;
    hy = cam->orthographicSize + 2;
  } else {
    engine::Ctx().log.Error("Board has no camera: every cell of the bounds is built");
  }

  m_indexSizeX = std::max(0, m_boardSizeX);
  m_indexSizeY = std::max(0, m_boardSizeY);
  // A full square of entries, although the hexagon fills only part of it: a size of 2 gives 25
  // entries for at most 19 cells. Entries left at -1 have no cell, either outside the hexagon or
  // skipped as out of view.
  m_index.assign(static_cast<size_t>((2 * m_indexSizeX + 1) * (2 * m_indexSizeY + 1)), -1);

  const engine::Vector3 zero = transform().position();
  auto* sprites = m_pictures;
  for (int x = -m_boardSizeX; x <= m_boardSizeX; ++x) {
    // Keeps x, y and x + y each within the board size, which makes a hexagon in these axes. With a
    // size of 2, x = 1 runs y from -2 to 1, and x = -1 runs it from -1 to 2.
    for (int y = std::max(-m_boardSizeY, -x - m_boardSizeY); y <= std::min(m_boardSizeY, m_boardSizeY - x); ++y) {
      const CellTransform ct(x, y);
      const engine::Vector3 p = ct.ToWorldCoordinates(zero);
      if (std::fabs(p.x - zero.x) > hx || std::fabs(p.y - zero.y) > hy) continue;
      engine::GameObject* tmpl = ct.GetCircleRadius() > m_gameZoneSize ? m_outOfGameCellTemplate : m_cellTemplate;
      engine::GameObject* icon = nullptr;
      if (tmpl) {
        icon = engine::Instantiate(*tmpl, {p.x, p.y, p.z + 1}, 0, gameObject());
        icon->name = "Board cell x = " + std::to_string(x) + ", y = " + std::to_string(y);
      }
      Cell cell(icon);
      if (x == 0 && y == 0) {
        if (m_coreCellTemplate) {
          engine::GameObject* core = engine::Instantiate(*m_coreCellTemplate, {p.x, p.y, CoreDepth}, 0, gameObject());
          core->name = "Core Cell";
          core->transform().localScale = {1, 1, 1};
          if (sprites)
            if (auto* r = core->GetComponent<engine::SpriteRenderer>()) r->sprite = sprites->GetCoreSprite(coreType);
          // The core is stored as the occupant of cell (0, 0), so the next FillBoard destroys it
          // along with the other occupants.
          cell.SetCellObject(core);
        } else {
          engine::Ctx().log.Error("Board has no core template");
        }
      }
      // Written before the emplace, while size() is still the slot the new cell will take. With
      // both sizes 2, cell (1, -1) has its entry at (1 + 2) * 5 + (-1 + 2) = 16.
      m_index[static_cast<size_t>((x + m_indexSizeX) * (2 * m_indexSizeY + 1) + (y + m_indexSizeY))] =
          static_cast<int32_t>(m_board.size());
      m_board.emplace_back(ct, cell);
    }
  }
}

// A coroutine that can pause at each animation, so it takes the list of steps by value: the
// caller's may be gone by the time it resumes.
engine::Sequence Board::ApplyLevelChanges(std::vector<LevelChangeStep*> steps, bool withEffects) {
  // The steps usually belong to the level; keep it alive while this runs.
  const std::shared_ptr<LevelDescription> keep = m_activeLevel;
  for (LevelChangeStep* step : steps) {
    std::vector<CellTransform> added;
    for (const auto& change : step->Changes) {
      // Changes are written for the unturned board; this finds where that level cell lies at the
      // present angle.
      const CellTransform at = change.Transform.GetRotated(m_boardAngle);
      ElementContainer* container = m_spawner ? m_spawner->GenerateExtension(at.X, at.Y) : nullptr;
      if (!container) {
        engine::Ctx().log.Error("No extension for the change at " + at.ToString());
        continue;
      }
      // The coordinates are gathered now because SaveToBoard moves the elements out of the
      // container.
      container->ForEachElement([&](const Element& e) {
        if (e.ElementType == Type::extension) added.push_back(container->GetCoordinates(e));
        return true;
      });
      if (withEffects && m_newElementAnimation) co_await m_newElementAnimation(*container, *this);
      SaveToBoard(*container, true);
      // The board made this container; once its elements are in their cells it is empty.
      engine::Destroy(container->gameObject());
    }
    // The new cells and their neighbours, each once: two new cells side by side would otherwise
    // list each other again. Sprites are chosen after the whole step is saved, so that they are
    // matched against its finished layout.
    std::vector<CellTransform> refresh;
    auto addOnce = [&](CellTransform c) {
      if (std::find(refresh.begin(), refresh.end(), c) == refresh.end()) refresh.push_back(c);
    };
    for (const auto& c : added) addOnce(c);
    for (const auto& c : added)
      for (const auto& n : c.GetNeighbours()) addOnce(n);
    UpdateSpriteForCells(refresh);
    step->ChangeApplied = true;
  }
}

// ---- Queries ----

std::pair<std::optional<CellTransform>, Cell*> Board::GetCell(engine::Vector3 position) {
  // Tests the cells one by one, so the cost grows with the board. The returned pointer leads into
  // m_board and is lost when FillBoard clears it.
  const engine::Vector3 zero = transform().position();
  for (auto& [ct, cell] : m_board)
    if (ct.InCell(position, zero)) return {ct, &cell};
  return {std::nullopt, nullptr};
}

bool Board::OccupiedByShape(CellTransform ct) const {
  const Element* e = GetCellElement(ct);
  return e && e->ElementType == Type::shape;
}

// A cell whose occupant has no Element matches no type, and an empty list of types matches
// nothing.
bool Board::IsOccupiedByElementOfType(CellTransform ct, std::initializer_list<Element::TypeEnum> types) const {
  const Element* e = GetCellElement(ct);
  return e && std::find(types.begin(), types.end(), e->ElementType) != types.end();
}

bool Board::IsOccupiedByElementOfType(CellTransform ct, const std::vector<Element::TypeEnum>& types) const {
  const Element* e = GetCellElement(ct);
  return e && std::find(types.begin(), types.end(), e->ElementType) != types.end();
}

std::vector<std::pair<CellTransform, Cell*>> Board::GetElementsOfType(Element::TypeEnum type) {
  std::vector<std::pair<CellTransform, Cell*>> out;
  for (auto& [ct, cell] : m_board)
    if (const Element* e = cell.GetElement(); e && e->ElementType == type) out.emplace_back(ct, &cell);
  return out;
}

// ---- Movement checks ----

// While the board turns, its store still holds the contents where they were; a falling piece
// must keep clear of where they are going as well, or the re-keying drops them onto it.
void Board::TurnsChanged() {
  // Turns may finish in any order, so this lists the sum of every subset of those under way,
  // without duplicates. Turns of 60 and 120 give {0}, then {0, 60}, then {0, 60, 120, 180}. The 0
  // stands for the contents as stored now.
  std::vector<int>& turns = m_turnsAhead;
  turns.assign({0});
  for (int delta : m_turnsUnderWay) {
    // The size is fixed before the loop appends; otherwise the same delta would be added again to
    // its own results.
    const size_t n = turns.size();
    for (size_t i = 0; i < n; ++i) {
      const int t = turns[i] + delta;
      if (std::find(turns.begin(), turns.end(), t) == turns.end()) turns.push_back(t);
    }
  }
}

// Asks whether `ct` would be taken once the board has turned by `turn`. It looks backwards:
// whatever will arrive at `ct` now lies at `ct` rotated by -turn.
bool Board::BlocksAfterTurn(CellTransform ct, int turn, bool lumpsBlock) const {
  // Only the zone is re-keyed; beyond it the contents stay in their cells.
  if (turn != 0 && ct.GetCircleRadius() <= m_gameZoneSize) ct = ct.GetRotated(-turn);
  const Cell* c = GetCell(ct);
  // A place without a cell counts as free here.
  if (!c || !c->Occupied()) return false;
  if (lumpsBlock) return true;
  const Element* e = c->GetElement();
  // An occupant that has no Element blocks even where lumps do not.
  return !(e && e->ElementType == Type::lump);
}

// The step must be free at every possible stage of the turns. Lumps do not stop it; saving a
// container over them destroys them.
bool Board::CanMoveWhileTurning(CellTransform to) const {
  for (int turn : TurnsAhead())
    if (BlocksAfterTurn(to, turn, false)) return false;
  return true;
}

bool Board::CanMoveContainer(const ElementContainer& container, CellTransform delta) const {
  return container.ForEachElement([&](const Element& e) { return CanMove(container.GetCoordinates(e), delta); });
}

// Unlike a move, a rotation is refused by lumps too. Only the final cells are tested, not those
// swept through on the way.
bool Board::CanRotateShape(const ElementContainer& activeShape, int angle) const {
  const CellTransform at = activeShape.Coords();
  // The usual case, on the bot's and the auto-rotation's search path: no turn under way, no list.
  static const std::vector<int> none;
  const std::vector<int>& turns = m_turnsUnderWay.empty() ? none : TurnsAhead();
  return activeShape.ForEachElement([&](const Element& e) {
    const CellTransform t = e.GetTransform(angle) + at;
    if (turns.empty()) return !BlocksAfterTurn(t, 0, true);
    return std::none_of(turns.begin(), turns.end(), [&](int turn) { return BlocksAfterTurn(t, turn, true); });
  });
}

// The reverse of CanRotateShape: the piece stays still and each occupied cell is carried to where
// it would land. Any occupant landing on the piece refuses the turn, lumps included.
bool Board::CanRotateBoard(const ElementContainer& activeShape, int angle) const {
  const std::vector<CellTransform> shape = activeShape.GetChildCoordinates();
  // This turn may end before or after the ones already under way.
  for (int ahead : TurnsAhead()) {
    for (const int32_t s : OccupiedSlots()) {
      const auto& [ct, cell] = m_board[static_cast<size_t>(s)];
      if (!cell.Occupied()) continue;
      // With a turn of 60 under way and another 60 asked for, contents are tried at 60 and at 120.
      const CellTransform r = ct.GetRotated(ahead + angle);
      if (std::find(shape.begin(), shape.end(), r) != shape.end()) return false;
    }
  }
  return true;
}

// ---- Writes ----

void Board::DestroyOccupant(Cell& cell) {
  if (engine::GameObject* o = cell.CellObject()) engine::Destroy(o);
  cell.Clear();
}

void Board::SaveToBoard(ElementContainer& container, bool destroyIfAllocated) {
  // Thrown before any element is touched, so the board and the container stay as they were.
  if (container.IsSuperTool()) throw std::logic_error("Can not save SuperTool to board!");
  // Saving moves the elements out of the container's hierarchy: take them first.
  for (Element* e : container.Elements()) SaveToBoard(*e, container.m_X, container.m_Y, destroyIfAllocated, true);
}

void Board::SaveToBoard(Element& element, int x, int y, bool destroyIfAllocated, bool destroyExtraLumps) {
  // An element stores its offset from the container: a container at (2, -1) and an offset of (1,
  // 0) give cell (3, -1).
  const CellTransform t(x + element.Xdelta, y + element.Ydelta);
  Cell* cell = GetCell(t);
  // An element off the board is logged and keeps its old parent; the container's other elements
  // are still saved.
  if (!cell) {
    engine::Ctx().log.Info(NoSuchCell);
    return;
  }
  if (cell->Occupied()) {
    const Element* occupant = cell->GetElement();
    const bool lump = occupant && occupant->ElementType == Type::lump;
    // `destroyIfAllocated` replaces any occupant. Without it only a lump gives way, and only when
    // `destroyExtraLumps` is set; anything else throws.
    if (!destroyIfAllocated && !(destroyExtraLumps && lump)) throw CellNotEmptyException(t.X, t.Y);
    DestroyOccupant(*cell);
  }
  element.gameObject()->SetParent(gameObject(), true);
  cell->SetCellObject(element.gameObject());
}

void Board::RemoveFromBoard(CellTransform coord) {
  Cell* cell = GetCell(coord);
  if (!cell) {
    engine::Ctx().log.Info(NoSuchCell);
    return;
  }
  DestroyOccupant(*cell);
}

// Unlike RemoveFromBoard, this passes over a missing cell without a log line.
void Board::DestroyElement(CellTransform coord) {
  if (Cell* cell = GetCell(coord); cell && cell->Occupied()) DestroyOccupant(*cell);
}

void Board::ApplyChange(const BoardChange& change) {
  // Other change types are ignored.
  if (change.ChangeType == BoardChange::Type::Remove) DestroyElement(change.Coordinate);
}

void Board::FillCellOrRemove(CellTransform position) {
  Cell* cell = GetCell(position);
  if (!cell) throw std::invalid_argument("Cell not found!");
  if (cell->Occupied()) {
    DestroyOccupant(*cell);
    return;
  }
  // The position is taken as a level coordinate, as the build mode logs it: on a turned board
  // the extension appears where that level cell now lies.
  const CellTransform r = position.GetRotated(m_boardAngle);
  ElementContainer* container = m_spawner ? m_spawner->GenerateExtension(r.X, r.Y) : nullptr;
  if (!container) return;
  SaveToBoard(*container, true);
  engine::Destroy(container->gameObject());
}

void Board::UpdateSpriteForCells(const std::vector<CellTransform>& added) {
  for (const CellTransform& ct : added) {
    const Cell* cell = GetCell(ct);
    // Callers may pass neighbours freely: missing and empty cells are skipped, as are elements
    // other than shapes and extensions.
    if (!cell || !cell->Occupied()) continue;
    const Element* e = cell->GetElement();
    if (!e || (e->ElementType != Type::shape && e->ElementType != Type::extension)) continue;
    std::optional<Assets::Scripts::SpriteRenderInfo> info;
    if (m_pictures) info = m_pictures->FindAppropriateSpriteForElement(*this, ct);
    if (!info) {
      engine::Ctx().log.Error("Sprite was not identified! Cell=" + ct.ToString());
      continue;
    }
    engine::Transform& t = cell->CellObject()->transform();
    // Rotate turns by a relative amount, so the present angle is taken off first. A sprite at 60
    // that should stand at 180 turns by 120, and a second refresh turns it by 0.
    t.Rotate(static_cast<float>(info->RotationAngle) - t.EulerZ());
    if (auto* r = cell->CellObject()->GetComponent<engine::SpriteRenderer>()) r->sprite = info->Sprite;
  }
}
