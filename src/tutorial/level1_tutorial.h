// The guided first level: lets the player drop, move and turn on the real board one action at a
// time, through the controller's flags of allowed actions and its events, with fading hints.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "engine/object.h"
#include "engine/sequence.h"
#include "tutorial/tutorial_hints.h"

class GameController;

namespace Assets::Scripts::Tutorial {

class Level1Tutorial : public TutorialHints {
 public:
  ENGINE_COMPONENT(Level1Tutorial)

  enum class Level1TutorialStatus : int32_t {
    NotInited = 0,
    PendingFirstSwipeDown = 1,
    PendingRightTap = 2,
    PendingLeftTap = 3,
    PendingSwipeDown = 4,
    PendingSwipeRight = 5,
    PendingSwipeLeft = 6,
    PendingShapeLanded = 7,
    TutorialEnded = 8,
  };

  static constexpr int32_t DefaultExpectedActionCount = 4;
  static constexpr const char* HintText = "HintText";

  Level1TutorialStatus currentStatus = Level1TutorialStatus::NotInited;
  GameController* m_gameController = nullptr;
  engine::GameObject* m_tutorialStartPopup = nullptr;
  int32_t actionCounter = 0;
  int32_t expectedActionCount = DefaultExpectedActionCount;

  void Start() override;
  // The start popup's button.
  void StartTutorial();

  // Handlers of the controller's events.
  void OnShapeMoveRight();
  void OnShapeMoveLeft();
  void OnShapeDrop();
  void OnMapRotateRight();
  void OnMapRotateLeft();
  void OnShapeLanded();

  // Whether the scene start found level 0 and took over the controller.
  bool Active() const { return m_active; }
  // Whether a step's hand-over (its fades, waits and reports) is still running or waiting.
  bool HandingOver() const { return m_handOverRunner.Running() || !m_handOvers.empty(); }

  Level1Tutorial() = default;
  Level1Tutorial(const Level1Tutorial& other);
  ~Level1Tutorial() override;

 protected:
  void RemapReferences(const engine::ObjectMap& map) override;

 private:
  // Each step decides inside the event (status, counters, flags); what follows (fades, waits,
  // reports) is its hand-over, queued behind the hand-overs of earlier steps.
  engine::Sequence StartHandOver();
  engine::Sequence DropHandOver();
  engine::Sequence FirstLandingHandOver();
  engine::Sequence LastLandingHandOver();
  engine::Sequence RightMoveHandOver();
  engine::Sequence LeftMoveHandOver();
  engine::Sequence BoardRightHandOver();
  engine::Sequence BoardLeftHandOver();
  void HandOver(engine::Sequence sequence);
  engine::Sequence RunHandOvers();
  // Fades a step's hint in, unless a later step is already waiting: a quick player is past it.
  engine::Sequence ShowHint(const char* name);
  void PrepareBoard();
  void Unsubscribe();

  bool m_active = false;
  std::deque<engine::Sequence> m_handOvers;
  engine::SequenceHandle m_handOverRunner;
  int m_tokens[6] = {};
  engine::Ref<GameController> m_subscribed;
};

}  // namespace Assets::Scripts::Tutorial
