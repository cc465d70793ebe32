// The guided levels played by themselves.
#include "tutorial/tutorial_demo.h"

#include "engine/context.h"
#include "play/bombs_left_to_use.h"
#include "play/game_controller.h"
#include "tutorial/level1_tutorial.h"
#include "tutorial/level2_tutorial.h"

namespace Assets::Scripts::Tutorial {

// Polls the tutorials each frame and performs the action the current step awaits, once
// m_nextAction has passed. Opening the pages takes precedence over playing, and an active first
// tutorial over the second.
void TutorialDemo::Update() {
  if (controller) engine::Ctx().clock.WakeBy(m_nextAction);
  if (!controller || engine::Ctx().clock.Time() < m_nextAction) return;
  if (openPages) {
    openPages();
    openPages = nullptr;
    // Pushes the next action out of practical reach, so play does not start behind the pages.
    m_nextAction = 1e9;
    return;
  }
  // Returns without moving m_nextAction, so the check repeats each frame and play continues if the
  // hint is hidden.
  if (!stopAt.empty() && hints)
    if (engine::GameObject* hint = hints->Find(stopAt); hint && hint->activeSelf()) return;
  const GameStateSettings flags = controller->StateSettings;
  // With the default pause of 2, an action at 1.5 s allows the next from 3.5 s.
  auto acted = [&] { m_nextAction = engine::Ctx().clock.Time() + pause; };
  if (first && first->Active()) {
    using S = Level1Tutorial::Level1TutorialStatus;
    switch (first->currentStatus) {
      case S::PendingRightTap:
        if (first->m_tutorialStartPopup && first->m_tutorialStartPopup->activeSelf())
          first->StartTutorial();
        else if (HasFlag(flags, GameStateSettings::AbleToMoveShapeRight))
          controller->MoveRight();
        // Counts as an action even when the flag refused the move, so the retry waits a full
        // pause.
        return acted();
      case S::PendingFirstSwipeDown:
      case S::PendingSwipeDown:
        if (HasFlag(flags, GameStateSettings::AbleToDropShape) && !HasFlag(flags, GameStateSettings::ShapeFalling))
          controller->DropDown();
        return acted();
      case S::PendingLeftTap:
        controller->MoveLeft();
        return acted();
      case S::PendingSwipeRight:
        controller->TryRotateBoard(true);
        return acted();
      case S::PendingSwipeLeft:
        if (HasFlag(flags, GameStateSettings::AbleToRotateMapLeft)) controller->TryRotateBoard(false);
        return acted();
      default:
        return;
    }
  }
  // The first shape falls unaided, so only the bomb needs a press. Until it is allowed, no pause
  // is spent and the flags are read again next frame.
  if (second && second->Active() && bombs &&
      second->currentStatus == Level2Tutorial::Level2TutorialStatus::PendingDropBomb &&
      HasFlag(flags, GameStateSettings::DropBomb)) {
    bombs->UseBomb();
    acted();
  }
}

}  // namespace Assets::Scripts::Tutorial
