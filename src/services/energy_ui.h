// The scripts around the energy store: the countdown text, the indicator, the menu screens'
// energy panel, and the share and review offers.
#pragma once
#include <string>

#include "engine/object.h"
#include "engine/ui.h"
#include "services/time_span.h"

namespace Assets::Scripts::Energy {

// "+m:ss" until the next whole unit of energy; empty when there is nothing to wait for.
std::string CountdownText(TimeSpan t);

// On a text widget: one regeneration step and the countdown, every frame.
class TimeToFillEnergy : public engine::Component {
 public:
  ENGINE_COMPONENT(TimeToFillEnergy)
  void Update() override;
};

// On the indicator's text: the whole units of energy, or the indicator hidden while energy is
// off (until the screen is loaded again).
class EnergyUpdater : public engine::Component {
 public:
  ENGINE_COMPONENT(EnergyUpdater)
  void Update() override;
};

// Opens the energy panel from a menu screen.
class ShowEnergyPopup : public engine::Component {
 public:
  ENGINE_COMPONENT(ShowEnergyPopup)
  engine::GameObject* m_energyPopup = nullptr;
  engine::GameObject* m_noAdPopup = nullptr;
  std::string scene;

  void ShowEnergy();
  void HideEnergyPopup();
  void RewardedVideoEnergy(const std::string& sceneName);
  void HideNoRewardPopup();
  void RemapReferences(const engine::ObjectMap& map) override;
};

// The share and review offers on the energy panel.
class EnergyRewards : public engine::Component {
 public:
  ENGINE_COMPONENT(EnergyRewards)
  static constexpr int EnergyForShare = 25;
  static constexpr int EnergyForReview = 50;
  static constexpr const char* ShareChooserTitle = "Share your new score";

  engine::GameObject* m_shareButton = nullptr;
  engine::GameObject* m_reviewButton = nullptr;
  engine::GameObject* m_rewardResultPopup = nullptr;
  engine::UiText* m_rewardResultText = nullptr;

  // The message the share sheet gets: the invitation, CR LF, a space and the share link.
  static std::string ShareText();

  // Refreshes the buttons whenever the object becomes active.
  void Update() override;
  void UpdateButtonsVisibility();
  void Share();
  void ReviewUs();
  void OnEnergyRewardComplete(int extraEnergy);
  void HideRewardResultPopup();

 private:
  int64_t lastFrame_ = -2;
  std::string lastReward_;
};

}  // namespace Assets::Scripts::Energy
