// Acknowledging the no-skip hint.
#include "tutorial/no_shape_skip_script.h"

#include "play/game_controller.h"

// Opens the action scope first, so that the reset and the unpause, in that order, both run inside
// it.
void NoShapeSkipScript::GotIt() {
  GameController::ActionScope scope(m_gameController, JournalAction::NoSkipGotIt);
  if (m_gameController) {
    m_gameController->ResetFallingShape();
    m_gameController->SwitchPause(false);
  }
  gameObject()->SetActive(false);
}
