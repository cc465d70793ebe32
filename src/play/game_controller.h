// The game scene's controller: starts a level run, steps the falling piece on its timer, hands a
// piece that can fall no further to the landing, and owns the pause, the fall speed, the flags of
// allowed actions, the player's actions and the level build mode.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "board/cell_transform.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/sequence.h"
#include "levels/level_description.h"
#include "play/game_progress_info.h"
#include "play/game_state_settings.h"
#include "play/touch_controller.h"

class Board;
class Spawner;
class ElementContainer;
class LumpGenerator;
namespace Assets::Scripts {
class SpriteIdentifier;
}

using ControllerEvent = engine::Event<>;

class GameController : public engine::Component {
 public:
  ENGINE_COMPONENT(GameController)

  static constexpr float DefaultDownTimeInterval = 0.6f;
  static constexpr float MinimumDownTimeInterval = 0.25f;
  static constexpr int ShapeStartX = 0;
  static constexpr int ShapeStartY = -15;
  static constexpr int MaxGameOverBooms = 15;
  int ElementsToCleanToIncreaseSpeed() const { return 10; }

  // The landing's own record of whether a round found a circle.
  struct CollapsedInfo {
    bool CollapsedAny = false;
  };

  std::optional<float> CustomDownTimeInterval;
  GameStateSettings StateSettings = GameStateSettings::All;
  ControllerEvent OnShapeMoveRight, OnShapeMoveLeft, OnShapeManualRotate, OnShapeDrop, OnMapRotateRight,
      OnMapRotateLeft, OnDropBomb, OnShapeLanded;

  // Scene references.
  Assets::Scripts::SpriteIdentifier* m_spriteIdentifier = nullptr;
  engine::SpriteRenderer* m_backgroundRenderer = nullptr;
  Board* m_board = nullptr;
  LumpGenerator* m_lumpGenerator = nullptr;
  Spawner* m_spawner = nullptr;
  const engine::Sprite* m_ghostSprite = nullptr;
  engine::GameObject* m_boomTemplate = nullptr;
  engine::GameObject* m_pausePopup = nullptr;
  engine::GameObject* m_rewardedVideoPopup = nullptr;
  engine::GameObject* m_levelCompletePopup = nullptr;
  engine::GameObject* m_timeCounterPopup = nullptr;
  engine::GameObject* m_tutorialPopup = nullptr;
  engine::GameObject* m_energyPopup = nullptr;
  engine::GameObject* m_noAdPopup = nullptr;
  engine::GameObject* m_noSkipPopup = nullptr;
  engine::GameObject* m_outOfBorderPopup = nullptr;
  bool m_levelBuildMode = false;

  // Run state.
  std::shared_ptr<GameProgressInfo> m_progressInfo;
  bool m_pause = false;
  bool m_dropShape = false;
  bool m_autoRotationDisabledInSettings = false;
  bool m_disableAutoRotation = false;
  bool m_alreadyReportedManualRotation = false;
  ElementContainer* m_activeShape = nullptr;
  ElementContainer* m_ghostShape = nullptr;
  float m_nextSpeedIncreaseElementsCollected = 0;
  float m_nextDownTime = 0;
  float m_downTimeInterval = 0.6f;
  TouchController touchController;
  CellTransform fallingDelta{0, 1};
  std::vector<Assets::Scripts::Level::LevelElementChangeInfo> m_elementsToAddOnBoard;
  int64_t m_gameStartedTime = 0;  // wall-clock ticks
  static inline std::string leaderboardText;

  // Scene script hooks: the level start and the per-frame step.
  void Start() override;
  void Update() override;

  void PrepareLevel();
  void NextShape(bool firstShape);
  float GetShapeDownTimePause(bool firstShape) const;
  void SwitchPause(bool withPopup);
  void GoToLevelSelect();
  void RetryLevel();
  void NewActiveShape();
  void ResetFallingShape();
  std::string DisplayLevelCoordinates();
  // The speed-up of an infinite level after a collapse round; `sum` is the run's cleaned total.
  void IncreaseSpeed(int sum);
  void InitAds();

  // Player actions.
  void MoveRight();
  void MoveLeft();
  void RotateShape(int angle);
  void UserRotateShape();
  void TryRotateBoard(bool clockwise);
  void DropDown();
  void InvalidateGhost();
  void DestroyGhost();
  void PushShapeAsFarAsPossible(ElementContainer* shape, bool collectLumps);
  void BestRotationForFallingShape(const std::optional<std::vector<CellTransform>>& differsFrom);

  // Landing and level end.
  void SaveActiveShapeToBoard(bool canCollapseAndCompress);
  void CollapseAndCompress(bool nextShape);
  void GameOver(bool levelCompleted);
  void ApplySupertool();

  // ---- presentation ----
  // The level's skin becomes the next of the four, and the level restarts with it.
  void SwitchBackground();

  bool blocked() const { return m_blocked; }  // the energy check refused the run
  bool gameOver() const { return m_gameOver; }
  bool levelWon() const { return m_levelWon; }

 private:
  engine::Sequence RotateBoardSequence(bool clockwise);
  engine::Sequence CollapseAndCompressSequence(bool nextShape);
  void PlaceOnScreen(ElementContainer* shape) const;
  void Move(const CellTransform& delta, GameStateSettings flag, ControllerEvent& event);
  void BuildModeStep();

  bool m_blocked = false;
  bool m_gameOver = false;
  bool m_levelWon = false;
};
