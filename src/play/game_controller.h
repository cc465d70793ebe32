// The game scene's controller: starts a level run, steps the falling piece on its timer, lands it
// and resolves the board (circles, compression, staged changes), ends the run as won or lost, and
// owns the pause, the fall speed, the flags of allowed actions, the player's actions, the bomb,
// automatic rotation and the level build mode.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/cell_transform.h"
#include "board/collapse_signal.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/sequence.h"
#include "engine/services.h"
#include "board/level_description.h"
#include "play/game_progress_info.h"
#include "play/game_state_settings.h"
#include "play/run_journal.h"
#include "play/touch_controller.h"

class Board;
class Spawner;
class ElementContainer;
class LumpGenerator;
namespace Assets::Scripts {
class SpriteIdentifier;
}

using ControllerEvent = engine::Event<>;

// Set by the colour switch just before its reload, so that the restarted run is not charged.
struct FreeRestart {
  bool pending = false;
  int levelId = -1;
};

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
  // The ghost is a picture only: nothing in the run reads it. A run that nobody sees (the
  // simulator's) turns it off and saves the copy made at every step of the piece.
  bool m_ghostShown = true;
  float m_nextSpeedIncreaseElementsCollected = 0;
  float m_nextDownTime = 0;
  float m_downTimeInterval = 0.6f;
  TouchController touchController;
  CellTransform fallingDelta{0, 1};
  std::vector<Assets::Scripts::Level::LevelElementChangeInfo> m_elementsToAddOnBoard;
  int64_t m_gameStartedTime = 0;  // wall-clock ticks
  // The player's best points on this level before this run, for the endless level-end popup.
  int m_bestBeforeRun = 0;
  static inline std::string leaderboardText;

  // ---- the run's journal ----
  RunJournal m_journal;
  // A replay sets the run's seed; otherwise the start takes one and journals it.
  std::optional<uint64_t> ForcedRunSeed;
  // A replay or a resumed run plays by the journal's settings (automatic rotation, the one-time
  // hints already seen), not by today's.
  std::optional<uint8_t> ForcedJournalFlags;
  // ... and keeps the journal's format, which names the frame walk the run was played with.
  std::optional<uint16_t> ForcedJournalFormat;
  // A resumed run was paid for and reported when it first started.
  bool ResumingRun = false;
  // Shapes that landed in this run: a run is under way once one has.
  int m_landedShapes = 0;
  // The scene runs the guided levels' guides (journalled: it changes play).
  bool GuidedTutorials = true;
  // Called when the journal is worth saving: a landing, a pause, the end of the run.
  std::function<void(const GameController&)> OnJournalCheckpoint;
  // Called when the controller goes (its scene closed) while its run had not ended.
  std::function<void(const GameController&)> OnJournalAbandoned;
  ~GameController() override;
  // The run's logic frame that an action arriving now is handed to: this frame until the
  // controller's step has run, the next one after.
  int64_t JournalFrame() const;
  // Journals one player action unless it arrives inside another one (a popup's button that
  // resumes play is one action, not two). Actions reaching the controller from elsewhere (the bomb
  // button, a hint's "Got it") open one of these around their work.
  class ActionScope {
   public:
    ActionScope(GameController* c, JournalAction a);
    ~ActionScope();
    ActionScope(const ActionScope&) = delete;
    ActionScope& operator=(const ActionScope&) = delete;

   private:
    GameController* m_c;
  };
  // Journals what an action led to where that depended on the world outside the run (the
  // rewarded video being ready), whatever action it came in; a replay takes it from there.
  void JournalOutcome(JournalAction a);
  // Brings frames and score up to date (frozen once the run has ended).
  void SyncJournal();
  // The board hash at the run's end; while it runs, the board's after the last landing.
  uint32_t JournalBoardHash() const;
  // The journal is being written by the run (false once it has ended).
  bool JournalOpen() const { return m_journalStarted && m_journal.ended == JournalEnd::No; }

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
  // The page tutorial has ended (its panel is the sender): play resumes through the countdown.
  void LogicObject_TutorialEnded(engine::GameObject* sender);
  std::string DisplayLevelCoordinates();
  // The speed-up of an infinite level after a collapse round; `sum` is the run's cleaned total.
  void IncreaseSpeed(int sum);
  // Readies the ads service once; the front end also calls it at start-up, so that a video asked
  // for on the map before any level is ready to play.
  static void InitAds();

  // Energy on the play screen (game_controller_energy.cpp).
  void RewardedVideoEnergy();
  void HideNoRewardPopup();

  // Leaderboards at the end of a run (game_controller_leaderboard.cpp).
  void InitLeaderboard(bool levelCompleted);
  void PostAndLoad(bool success);
  void OnLeaderScoreData(const std::vector<engine::LeaderboardScore>& scoreData);
  void setLeaderBoardText(const std::string& text);
  // Dots fill user id, dots and value to this many characters.
  static constexpr size_t LeaderboardLineWidth = 30;
  static std::string BuildLeaderboardText(const std::vector<engine::LeaderboardScore>& scoreData);
  // End of the leaderboard members.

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
  // Automatic rotation: turns the falling piece into its best orientation unless switched off.
  void BestRotationForFallingShape(const std::optional<std::vector<CellTransform>>& differsFrom);

  // Landing and the collapse-and-compress sequence.
  void SaveActiveShapeToBoard(bool canCollapseAndCompress);
  void CollapseAndCompress(bool nextShape);
  engine::Sequence CollapseAndCompressSequence(bool nextShape);
  // One round: every complete circle, outer first, with its explosion, compression and score.
  engine::Sequence Collapse(CollapsedInfo& collapseInfo);
  static engine::Sequence SetEvent(CollapseSignal signal, float timeDelta);
  void FillIsolatedCells(const std::vector<CellTransform>& candidates);
  void FillCellsWithShapes(const std::vector<CellTransform>& cells);
  void ClearCells(const std::vector<CellTransform>& cells);
  // Closes a super tool's turn and resolves the board as after a landing.
  void StepEnd();

  // Level end.
  void GameOver(bool levelCompleted);
  // Writes the run's result, the opened level, energy's switch-on and the play time.
  void StoreRunEnd(bool completed);
  engine::Sequence GameOverSequence(bool levelCompleted);
  engine::Sequence StartZoomOutSequence();
  engine::Sequence SetInitialLocationSequence();
  void TriggerGameOver();
  engine::Sequence TriggerGameOverSequence();
  // Group sizes of the level-end explosions for `count` shape cells: at most MaxGameOverBooms
  // groups of at least 3.
  static int ShapesPerBoom(int count);
  void PlayCircleExplosion();

  // Super tools.
  void NewBomb();
  void NextSuperBomb();
  void ApplySupertool();
  engine::Sequence ApplySuperToolSequence();

  // ---- presentation ----
  // The level's skin becomes the next of the four, and the level restarts with it.
  void SwitchBackground();

  bool blocked() const { return m_blocked; }  // the energy check refused the run
  bool gameOver() const { return m_gameOver; }
  bool levelWon() const { return m_levelWon; }
  // A board turn is being animated; the board's cells follow when it ends.
  bool BoardRotating() const { return m_boardRotation.Running(); }
  // The landing sequence is resolving the board.
  bool Resolving() const { return *m_resolving > 0; }
  // The popup's elapsed time, wall-clock ticks from the level start to its end.
  int64_t ElapsedTicks() const { return m_gameEndedTime - m_gameStartedTime; }

 private:
  engine::Sequence RotateBoardSequence(bool clockwise);
  void PlaceOnScreen(ElementContainer* shape) const;
  void Move(const CellTransform& delta, GameStateSettings flag, ControllerEvent& event);
  void BuildModeStep();
  // The authoring mode's start: coordinate labels, where the lines go, the board's extensions.
  void StartBuildMode();
  void NoteLevelCoordinates();
  // Flips the pause, except that a finished run stays paused whatever asks.
  void TogglePause();
  // Hands the ended run to the scene's level-end popup (won or lost, points, stars), if any.
  void OnLevelComplete(bool completed, int64_t elapsedTicks, const std::string& leaderboard);

  void StartJournal();
  void JournalLanding();
  // Whether a one-time hint was seen before (by the run's settings under a replay).
  bool NoSkipHintSeen() const;
  bool OutOfBorderHintSeen() const;
  bool m_noSkipSeenInRun = false;
  bool m_outOfBorderSeenInRun = false;
  void JournalCheckpoint();
  // The pause switch itself; the public one journals the player's pause first.
  void SwitchPauseUnjournalled(bool withPopup);
  uint32_t m_journalEndBoardHash = 0;
  bool m_inLanding = false;  // the end waits for the landing to be journalled

  int m_actionDepth = 0;
  bool m_journalStarted = false;
  int64_t m_lastStepFrame = -1;  // the frame clock's frame of the last finished step

  bool m_blocked = false;
  bool m_gameOver = false;
  bool m_levelWon = false;
  std::shared_ptr<int> m_resolving = std::make_shared<int>(0);  // landing sequences running
  int64_t m_gameEndedTime = 0;
  engine::SequenceHandle m_boardRotation;
};
