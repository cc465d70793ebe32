// Countdown, indicator, energy panel and the free energy offers.
#include "services/energy_ui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/context.h"
#include "services/analytics_manager.h"
#include "services/energy_manager.h"
#include "services/game_settings.h"
#include "services/game_time_controller.h"

namespace Assets::Scripts::Energy {

namespace {
using Assets::Scripts::AnalyticsManager;
using Events = AnalyticsManager::EventTypes;
using Param = AnalyticsManager::ParameterType;

// Connects the stored energy to the screen. The countdown and the indicator poll it in their
// Update and write it as text, and the countdown also drives regeneration and tells the loop when
// to wake. The panel's methods open and close popups and ask for a rewarded video. The offers part
// closes an offer, reports it, hands the share or store page to the platform, and then announces
// and adds the energy.
void SetActive(engine::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
// An object missing from the map, null included, is returned unchanged, so references outside the
// copied group stay valid.
engine::GameObject* Remap(engine::GameObject* o, const engine::ObjectMap& map) {
  const auto it = map.find(o);
  return it == map.end() ? o : it->second;
}
}  // namespace

std::string CountdownText(TimeSpan t) {
  if (t.Ticks == 0) return "";
  // Seconds with two digits, as a clock shows them ("+2:05", not "+2:5").
  char buf[32];
  // Fractions of a second are cut, not rounded: 90.9 seconds give "+1:30".
  std::snprintf(buf, sizeof buf, "+%d:%02d", t.Minutes(), t.Seconds());
  return buf;
}

void TimeToFillEnergy::Update() {
  // Extraction comes first, so the time left is worked out from the energy of this frame.
  EnergyManager::ExtractEnergy();
  const TimeSpan left = EnergyManager::TimeTillNextFullEnergy();
  if (auto* text = gameObject()->GetComponent<engine::UiText>()) text->text = CountdownText(left);
  // The countdown moves when the energy is next extracted: the loop may sleep until then.
  if (const auto next = EnergyManager::NextExtractionTicks()) {
    // The next step is given in wall-clock ticks while the loop sleeps on engine time, so the
    // difference is turned into seconds and added to the current time. A moment already past
    // counts as zero.
    const int64_t wait = std::max<int64_t>(0, *next - engine::Ctx().wallClock->NowTicks());
    engine::Ctx().clock.WakeBy(engine::Ctx().Time() + static_cast<double>(wait) / engine::ticks::PerSecond);
  }
}

void EnergyUpdater::Update() {
  if (!EnergyManager::ShowEnergyInUI()) {
    // Hides the whole indicator through its parent. Nothing in this class shows it again.
    if (engine::GameObject* parent = gameObject()->parent()) parent->SetActive(false);
    return;
  }
  // Rounds down, so 7.6 shows as 7 and the player never sees a unit that isn't complete.
  if (auto* text = gameObject()->GetComponent<engine::UiText>())
    text->text = std::to_string(static_cast<int>(std::floor(EnergyManager::EnergyLeft())));
}

void ShowEnergyPopup::ShowEnergy() {
  AnalyticsManager::ReportEvent(Events::EnergyClicked);
  SetActive(m_energyPopup, true);
}

void ShowEnergyPopup::HideEnergyPopup() { SetActive(m_energyPopup, false); }

void ShowEnergyPopup::RewardedVideoEnergy(const std::string& sceneName) { EnergyManager::ShowAd(sceneName, m_noAdPopup); }

void ShowEnergyPopup::HideNoRewardPopup() { SetActive(m_noAdPopup, false); }

void ShowEnergyPopup::RemapReferences(const engine::ObjectMap& map) {
  m_energyPopup = Remap(m_energyPopup, map);
  m_noAdPopup = Remap(m_noAdPopup, map);
}

std::string EnergyRewards::ShareText() {
  return "Try out new drop hex puzzle game! \r\n " + GameSettings::Current().shareLink;
}

void EnergyRewards::Update() {
  // Update runs only while the object is active: a gap in the frames means it was just shown.
  const int64_t frame = engine::Ctx().clock.Frame();
  // In steady play the frame is the last one plus 1, and nothing happens. After last frame 10, a
  // first Update at frame 12 means the panel was inactive in between, so the buttons are
  // refreshed.
  if (frame != lastFrame_ + 1 && frame != lastFrame_) UpdateButtonsVisibility();
  lastFrame_ = frame;
}

void EnergyRewards::UpdateButtonsVisibility() {
  SetActive(m_shareButton, GameTimeController::CanRewardShare());
  SetActive(m_reviewButton, GameTimeController::CanRewardReview());
}

void EnergyRewards::Share() {
  // The offer is closed first, because the refresh at the end of OnEnergyRewardComplete asks
  // whether it is still open and hides the button on that answer.
  GameTimeController::OnShareRewarded();
  AnalyticsManager::ReportEvent(Events::PurchaseByFree, {{Param::PurchaseType, "share"}});
  engine::Ctx().services.platform->Share(ShareText(), ShareChooserTitle);
  lastReward_ = "share";
  OnEnergyRewardComplete(EnergyForShare);
  AnalyticsManager::ReportEvent(Events::PurchaseByFree, {{Param::PurchaseType, "share"}, {Param::ItemType, "energy"}});
}

void EnergyRewards::ReviewUs() {
  GameTimeController::OnReviewRewarded();
  AnalyticsManager::ReportEvent(Events::PurchaseByFree, {{Param::PurchaseType, "review"}, {Param::ItemType, "energy"}});
  engine::Ctx().services.platform->OpenUrl(GameSettings::Current().StorePageUrl());
  // Must be set before the call below, which picks the popup's second line from it.
  lastReward_ = "review";
  OnEnergyRewardComplete(EnergyForReview);
}

// Shared end of both offers: it fills in and shows the popup, adds the energy without a cap, and
// then refreshes the buttons so the used offer disappears.
void EnergyRewards::OnEnergyRewardComplete(int extraEnergy) {
  if (m_rewardResultText) {
    std::string text = "+" + std::to_string(extraEnergy) + " energy!";
    if (lastReward_ == "share") text += "\nThe invitation is on your clipboard:\npaste it to a friend.";
    if (lastReward_ == "review") text += "\nThank you for your review.";
    m_rewardResultText->text = text;
  }
  SetActive(m_rewardResultPopup, true);
  EnergyManager::AddExtraEnergy(extraEnergy);
  UpdateButtonsVisibility();
}

void EnergyRewards::HideRewardResultPopup() { SetActive(m_rewardResultPopup, false); }

}  // namespace Assets::Scripts::Energy
