// The record of one level run: points, cleaned elements, bombs, the run's level copy and the
// result of the landing being resolved; also the test for a piece past the far side of the zone.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "board/cell_transform.h"
#include "engine/event.h"
#include "board/level_description.h"

class ElementContainer;

struct UserActionResult {
  int LumpsCleared = 0;
  int CirclesCleared = 0;
  int ElementsCleared = 0;
  int ActionScore = 0;
};

struct UserActionResultEventArgs {
  UserActionResult Result;
};

class GameProgressInfo {
 public:
  enum class GameState { Prepare = 0, Playing = 1, Pause = 2, GameOver = 3 };

  explicit GameProgressInfo(std::shared_ptr<Assets::Scripts::Level::LevelDescription> description);

  engine::Event<const GameProgressInfo&> OnMapElementOpened;
  engine::Event<const GameProgressInfo&> OnGameOver;
  engine::Event<const GameProgressInfo&> OnShapeSkipped;
  engine::Event<const GameProgressInfo&, const UserActionResultEventArgs&> OnUserActionResult;

  int CleanedCircleSum() const { return m_cleanedCircleSum; }
  GameState State() const { return m_gameState; }
  Assets::Scripts::Level::LevelDescription& Level() const { return *m_description; }
  const std::shared_ptr<Assets::Scripts::Level::LevelDescription>& LevelPtr() const { return m_description; }
  int BombsCanUse() const { return m_bombsCanUse; }
  int TotalElementsCleaned() const { return m_cleanedElementsCount; }
  const std::optional<UserActionResult>& CurrentResult() const { return m_curUserActionResult; }

  void NewUserActionResult() { m_curUserActionResult = UserActionResult{}; }
  void CleanedCircle(int circleRadius, int elementCount, int lumpsCount);
  void FinishUserActionResult();
  void UseBomb();
  void AddBombsToUse(int count) { m_bombsCanUse += count; }

  bool TryingToSkipElement(const ElementContainer& element, int angle, int boardSize) const;
  bool OutOfPlayableZone(CellTransform t) const { return t.GetCircleRadius() > m_playableZoneRadius; }
  // f(cell) for every element of the container's tree.
  template <class T>
  static std::vector<T> EnumerateChilds(const ElementContainer& element, const std::function<T(CellTransform)>& func);
  static std::optional<bool> OutOfScope(int coord, int line);

  // Stars of a run: none unless completed; then one, plus one per threshold strictly exceeded.
  static int Stars(bool completed, int points, const GoldStarsDetail& thresholds);

 private:
  int m_playableZoneRadius = 10;
  int m_bombsCanUse = 1;
  int m_cleanedCircleSum = 0;
  int m_cleanedElementsCount = 0;
  [[maybe_unused]] float m_lastElementOverhead = 0;  // kept from the record's design; nothing reads it
  std::optional<UserActionResult> m_curUserActionResult;
  std::shared_ptr<Assets::Scripts::Level::LevelDescription> m_description;
  GameState m_gameState = GameState::Playing;
};
