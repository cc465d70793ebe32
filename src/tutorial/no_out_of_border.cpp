// Acknowledging the out-of-border hint.
#include "tutorial/no_out_of_border.h"

#include "play/game_controller.h"

// Resets the shape before unpausing, so play cannot resume from its old position; without a
// controller, only the hint closes.
void NoOutOfBorder::GotIt() {
  GameController::ActionScope scope(m_gameController, JournalAction::OutOfBorderGotIt);
  if (m_gameController) {
    m_gameController->ResetFallingShape();
    m_gameController->SwitchPause(false);
  }
  gameObject()->SetActive(false);
}
