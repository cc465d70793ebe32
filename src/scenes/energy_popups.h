// The energy popups of the screens: the play screen's "out of energy" popup with the rewarded
// video, the "no video" notice, the menu screens' energy panel with its free offers, and the
// energy indicator with its countdown.
#pragma once
#include <functional>
#include <string>

#include "engine/object.h"

class GameController;
namespace Assets::Scripts::Energy {
class ShowEnergyPopup;
class EnergyRewards;
}  // namespace Assets::Scripts::Energy

namespace scenes {

// "No energy added" (the video did not play to the end) with an OK button that runs `onOk`.
engine::GameObject* MakeNoVideoPopup(engine::GameObject* canvas, std::function<void()> onOk);

// The play screen's popup for a level that cannot start, and its "no video" notice; sets the
// controller's m_energyPopup and m_noAdPopup.
void BuildPlayEnergyPopups(engine::GameObject* canvas, GameController* controller);

struct EnergyPanel {
  Assets::Scripts::Energy::ShowEnergyPopup* opener = nullptr;
  Assets::Scripts::Energy::EnergyRewards* rewards = nullptr;
  engine::GameObject* indicator = nullptr;  // tap it to open the panel
};
// The menu screens' indicator (energy and countdown; hidden while energy is off) at `layout`
// under `bar`, and the panel it opens: a video for `sceneAfterVideo`, the share and review
// offers, their confirmation.
EnergyPanel BuildEnergyPanel(engine::GameObject* canvas, engine::GameObject* bar, const std::string& sceneAfterVideo);

}  // namespace scenes
