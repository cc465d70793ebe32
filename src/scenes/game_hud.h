// The game scene's HUD and level-end popup, laid out on the canvas: the score and the progress
// bar with its stage marks at the top, the per-landing result panel over the board, and the
// popup with the level picture, stars and its three ways out.
#pragma once
#include "engine/camera.h"
#include "engine/object.h"

class GameController;
namespace Assets::Scripts {
class SpriteIdentifier;
}

namespace scenes {

// The top-left block: level caption, running score, progress bar with marks and their labels.
void BuildHudTop(engine::GameObject* canvas, GameController* controller);
// The result panel ("ScoreDisplayer") over the upper part of the board.
engine::GameObject* BuildResultPanel(engine::GameObject* canvas, GameController* controller);
// Keeps the result panel clear of the hints of a guided level: while a hint is up where the panel
// would flash, the panel goes just below the lowest such hint's plate. Runs after the hints have
// placed themselves in the frame, so its object must come after theirs.
void KeepResultPanelClearOfHints(engine::GameObject* host, engine::GameObject* panel, engine::GameObject* hints);
// The level-end popup with its LevelCompletePopupLogic; starts hidden.
engine::GameObject* BuildLevelCompletePopup(engine::GameObject* canvas, GameController* controller,
                                            engine::Camera* camera, Assets::Scripts::SpriteIdentifier* sprites);

// Moves the canvas's popups (children named "...Popup") after every other child, so they are
// drawn over the HUD and its buttons and take the touches first.
void KeepPopupsOnTop(engine::GameObject* canvas);

}  // namespace scenes
