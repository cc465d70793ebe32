// The board: the cell store laid out for a level, its staged changes, the move and rotation
// checks for the falling shape, saving landed shapes, refreshing cell pictures, and the animated
// 60-degree turn of the board's contents.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "board/board_limits.h"
#include "board/board_seams.h"
#include "board/cell_transform.h"
#include "board/collapse_signal.h"
#include "board/element.h"
#include "board/move_plan.h"
#include "board/planning_grid.h"
#include "engine/camera.h"
#include "engine/object.h"
#include "engine/sequence.h"
#include "board/level_description.h"

class Board : public engine::Component {
 public:
  ENGINE_COMPONENT(Board)
  using LevelDescription = Assets::Scripts::Level::LevelDescription;
  // One store entry: a cell coordinate and its slot.
  using Entry = std::pair<CellTransform, Cell>;

  // Scene references.
  engine::GameObject* m_outOfGameCellTemplate = nullptr;
  engine::GameObject* m_cellTemplate = nullptr;
  engine::GameObject* m_coreCellTemplate = nullptr;
  engine::GameObject* m_shapeChildTemplate = nullptr;  // kept for the scene; the logic does not use it
  // Set by the scene's wiring (see board_seams.h).
  BoardPieceSource* m_spawner = nullptr;
  BoardPictures* m_pictures = nullptr;
  engine::SpriteRenderer* m_gameFieldRenderer = nullptr;
  engine::Camera* m_camera = nullptr;
  // Plays the appearance of a new extension container; when empty, extensions appear at once.
  std::function<engine::Sequence(ElementContainer&, Board&)> m_newElementAnimation;

  int m_boardSizeX = BoardStoreRadiusX;
  int m_boardSizeY = BoardStoreRadiusY;

  // ---- Properties ----
  int GameZoneSize() const { return m_gameZoneSize; }
  void SetGameZoneSize(int size) { m_gameZoneSize = size; }
  int Angle() const { return m_boardAngle; }
  // The angle modulo 360, sign kept: -60 stays -60.
  int GetNormalizedAngle() const { return m_boardAngle % 360; }
  const std::shared_ptr<LevelDescription>& activeLevel() const { return m_activeLevel; }
  BoardPictures* pictures() const { return m_pictures; }

  // ---- Set-up ----
  // The board keeps `level` and marks its change steps as they are applied.
  void SetLevel(std::shared_ptr<LevelDescription> level, bool levelBuildMode);
  void FillBoard(Assets::Scripts::Level::CoreType coreType);
  engine::Sequence ApplyLevelChanges(std::vector<LevelChangeStep*> steps, bool withEffects);

  // ---- The store ----
  // Every entry in creation order (X ascending, then Y). The key set never changes.
  std::span<Entry> Cells() { return m_board; }
  std::span<const Entry> Cells() const { return m_board; }
  // The slots of Cells() that hold an occupant, in store order (made again after any cell's
  // occupant changed, so a slot emptied since may be in it too).
  const std::vector<int32_t>& OccupiedSlots() const;
  // Index of a coordinate in Cells(), or -1 off the board.
  int SlotOf(CellTransform ct) const {
    if (ct.X < -m_indexSizeX || ct.X > m_indexSizeX || ct.Y < -m_indexSizeY || ct.Y > m_indexSizeY) return -1;
    return m_index[static_cast<size_t>((ct.X + m_indexSizeX) * (2 * m_indexSizeY + 1) + (ct.Y + m_indexSizeY))];
  }

  // ---- Queries ----
  Cell* GetCell(CellTransform ct) {
    const int s = SlotOf(ct);
    return s < 0 ? nullptr : &m_board[static_cast<size_t>(s)].second;
  }
  const Cell* GetCell(CellTransform ct) const {
    const int s = SlotOf(ct);
    return s < 0 ? nullptr : &m_board[static_cast<size_t>(s)].second;
  }
  // The first cell, in store order, whose centre lies within reach of a world position.
  std::pair<std::optional<CellTransform>, Cell*> GetCell(engine::Vector3 position);
  Element* GetCellElement(CellTransform ct) const {
    const Cell* c = GetCell(ct);
    return c ? c->GetElement() : nullptr;
  }
  bool OccupiedByShape(CellTransform ct) const;
  bool IsOccupiedByElementOfType(CellTransform ct, std::initializer_list<Element::TypeEnum> types) const;
  bool IsOccupiedByElementOfType(CellTransform ct, const std::vector<Element::TypeEnum>& types) const;
  bool ContainsCellTransform(CellTransform ct) const { return SlotOf(ct) >= 0; }
  std::vector<std::pair<CellTransform, Cell*>> GetElementsOfType(Element::TypeEnum type);

  // ---- Movement checks ----
  bool CanMove(CellTransform from, CellTransform delta) const {
    // With no turn under way (the falls the bot and the automatic rotation try), one look.
    if (!m_turnsUnderWay.empty()) return CanMoveWhileTurning(from + delta);
    const Cell* c = GetCell(from + delta);
    if (!c || !c->Occupied()) return true;
    const Element* e = c->GetElement();
    return e && e->ElementType == Element::TypeEnum::lump;
  }
  bool CanMoveContainer(const ElementContainer& container, CellTransform delta) const;
  bool CanRotateShape(const ElementContainer& activeShape, int angle) const;
  bool CanRotateBoard(const ElementContainer& activeShape, int angle) const;
  // A turn of the board is under way: its angle is counted already, its contents are not yet in
  // their new cells.
  bool Turning() const { return !m_turnsUnderWay.empty(); }

  // ---- Writes ----
  void SaveToBoard(ElementContainer& container, bool destroyIfAllocated);
  void SaveToBoard(Element& element, int x, int y, bool destroyIfAllocated, bool destroyExtraLumps);
  void RemoveFromBoard(CellTransform coord);
  void DestroyElement(CellTransform cell);
  void ApplyChange(const BoardChange& change);
  void FillCellOrRemove(CellTransform position);
  void FillWithShape(CellTransform pos) { FillCellOrRemove(pos); }
  void FillWithCoreExtension(CellTransform pos) { FillCellOrRemove(pos); }
  void UpdateSpriteForCells(const std::vector<CellTransform>& added);

  // ---- Lumps ----
  // The falling container's shape elements take the lumps lying in their cells.
  void CollectLumps(ElementContainer& container);

  // ---- Rotation ----
  engine::Sequence RotateBoard(bool clockwise, float animationDuration);
  engine::Sequence RotateBoard(int delta, float animationDuration);

  // Destroys the occupant's object and empties the cell.
  static void DestroyOccupant(Cell& cell);

  // ---- Board resolution: circles, compression, isolated cells ----
  // The resolution code declares its operations here; they live in their own source files.
  // Complete rings: radii in ascending order, each once.
  std::vector<int> CirclesToCollapse();
  // The ring's shape elements, clockwise from straight up.
  std::vector<Element*> GetElementsOnRadius(int radius) const;
  // Removes the ring's shape elements; returns their cells in store order.
  std::vector<CellTransform> CollapseCircle(int radius);

  // Collapses circle `radius`, plans the compression (a slice of the search per frame), waits for
  // `collapseEvent` (polled every 0.1 s), then moves the elements and refills the ring's cut-off
  // cells.
  engine::Sequence CompressHigher(int radius, CollapseSignal collapseEvent);
  bool IsOffsetPossible(CellTransform coords, CellTransform offset, MovePlan& transforms, int priority,
                        bool selfMove) const;
  bool WillBeFilled(CellTransform coord, const MovePlan& transforms, bool selfMove) const;
  void DepthOffset(CellTransform coord, CellTransform offset, MovePlan& transforms, int priority,
                   bool calcAlternativeOffset) const;
  std::vector<CellTransform> GetOffsetElems(CellTransform x) const;
  bool CanMoveCell(CellTransform coords, const MovePlan& transforms) const;
  // Carries out the chain of moves that starts at `coord`, far end first. A chain that closes on
  // itself is a permutation of occupied cells and is carried out at once: the occupant of the
  // cell where it closes is lifted, the others shift one step along, and it is set down last.
  void RecursiveTransform(CellTransform coord, MovePlan& transforms);
  // One planned move, then the cell leaves the plan. A target that is still occupied (two moves
  // ending in one cell) keeps its occupant and the mover stays: nothing is ever overwritten.
  void Transform(CellTransform coord, MovePlan& transforms);
  // The occupant of `from` becomes the occupant of `to` and is placed there at once.
  void Move(CellTransform from, CellTransform to);
  // What each store cell holds, for the option search.
  PlanningGrid PlanningSnapshot() const;

  bool CanReachEndOfGameZone(CellTransform point, CellTransform direction) const;
  bool CanBeFilledDirectly(CellTransform element) const;
  bool WillNotBeFilledByNeighbours(CellTransform element, const MovePlan& transforms) const;
  bool WillBeIsolated(CellTransform element, const MovePlan& transforms,
                      std::unordered_set<CellTransform>& visitedCells) const;
  // The fill rule: an empty cell that no falling shape can reach.
  bool NeedsFilling(CellTransform cell) const;

 private:
  void CarryOutCycle(const std::vector<CellTransform>& cycle, MovePlan& transforms);
  std::vector<int> m_circleFlags;
  // Store cells per ring (1 to m_boardSizeX), for the board size they were counted at.
  std::vector<int> m_ringCells;
  int m_ringCellsFor = -1;
  // The planning window's geometry, the same for every collapse on this board.
  mutable std::shared_ptr<const GridGeometry> m_planningGeometry;

 public:
  // (end of board resolution)

 private:
  void RekeyAlongOrbits(bool clockwise);
  // The turns the store's contents may still take before every turn under way has ended, in
  // whichever order they end: 0 (the store as it is) first.
  const std::vector<int>& TurnsAhead() const { return m_turnsAhead; }
  void TurnsChanged();  // after m_turnsUnderWay changed
  // After the zone's contents turn by `turn`, does the occupant of `ct` stop a falling piece there?
  bool BlocksAfterTurn(CellTransform ct, int turn, bool lumpsBlock) const;
  bool CanMoveWhileTurning(CellTransform to) const;

  std::shared_ptr<LevelDescription> m_activeLevel;
  int m_gameZoneSize = 7;
  int m_boardAngle = 0;
  // The angle of each turn whose contents have not been re-keyed yet, oldest first.
  std::vector<int> m_turnsUnderWay;
  std::vector<int> m_turnsAhead{0};

  std::vector<Entry> m_board;
  mutable std::vector<int32_t> m_occupiedSlots;
  mutable uint64_t m_occupiedSlotsAt = UINT64_MAX;  // Cell::Writes() when they were listed
  // The zone's rotation orbits (clockwise, counter-clockwise) in the order the re-keying takes
  // them, for the zone size they were made for: the store's key set never changes.
  struct Orbit {
    CellTransform first;
    std::array<int32_t, 6> slots;  // -1 where the orbit leaves the store
    bool complete;
  };
  const std::vector<Orbit>& Orbits(bool clockwise) const;
  mutable std::array<std::vector<Orbit>, 2> m_orbits;
  mutable std::array<int, 2> m_orbitsZone{-1, -1};
  // Dense coordinate -> slot table over the store's bounds; -1 where no cell exists.
  std::vector<int32_t> m_index;
  int m_indexSizeX = -1;
  int m_indexSizeY = -1;
};
