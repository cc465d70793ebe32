// Energy: switching on, charging, regeneration from stored timestamps, and the rewarded video.
#include "services/energy_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/context.h"
#include "levels/level_provider.h"
#include "services/analytics_manager.h"

namespace Assets::Scripts::Energy {

namespace {
using Assets::Scripts::AnalyticsManager;
using Events = AnalyticsManager::EventTypes;
using Param = AnalyticsManager::ParameterType;

engine::KeyValueStore& Store() { return *engine::Ctx().store; }

bool ParseTicks(const std::string& text, int64_t& out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

const char* ResultName(engine::ShowResult r) { return engine::ShowResultName(r); }
}  // namespace

float EnergyManager::EnergyLeft() { return Store().GetFloat(energyLeftKey, -1.0f); }

bool EnergyManager::ShowEnergyPopup() { return Store().GetInt(showEnergyPopupKey, 0) > 0; }

void EnergyManager::EnergyPopupShown() {
  Store().SetInt(showEnergyPopupKey, 0);
  Store().Save();
}

void EnergyManager::StoreEnergy(float value) {
  // Regeneration starts from the moment the energy drops below the cap.
  const float before = EnergyLeft();
  if (before >= MaximumEnergyStorage && value >= 0 && value < MaximumEnergyStorage)
    Store().SetString(lastEnergyExtractionDateKey, std::to_string(engine::Ctx().wallClock->NowTicks()));
  Store().SetFloat(energyLeftKey, value);
  Store().Save();
}

int EnergyManager::ActiveLevelId() {
  using Assets::Scripts::Level::LevelProvider;
  return LevelProvider::HasActiveLevel() ? LevelProvider::ActiveLevel().LevelId : -1;
}

void EnergyManager::LaunchEnergyCalculation() {
  if (Store().GetInt(energyCalculatingKey, 0) > 0 || ActiveLevelId() != 3) return;
  Store().SetInt(energyCalculatingKey, 1);
  Store().SetInt(showEnergyPopupKey, 1);
  Store().SetFloat(energyLeftKey, static_cast<float>(InitialEnergyCharge));
  Store().Save();
}

// Called every frame the energy is on screen. It writes only when something changed: energy at
// or above the cap regenerates nothing (StoreEnergy stamps the time when it drops below), and
// below the cap the gain is stored once a whole second has passed, counted from the stored time,
// so that the many small steps add up to the same as one.
void EnergyManager::ExtractEnergy() {
  const float e = EnergyLeft();
  if (e < 0) return;
  const int64_t now = engine::Ctx().wallClock->NowTicks();
  const std::string stored = Store().GetString(lastEnergyExtractionDateKey, "");
  if (!stored.empty() && e >= MaximumEnergyStorage) return;
  if (!stored.empty()) {
    int64_t then = 0;
    if (!ParseTicks(stored, then)) {
      engine::Ctx().log.Error("Stored energy date \"" + stored + "\" is not a tick count; counting from now");
    } else if (now >= then) {
      if (now - then < engine::ticks::PerSecond) return;
      const double minutes = TimeSpan::FromTicks(now - then).TotalMinutes();
      const double next = std::min(minutes * static_cast<double>(EnergyExtractionSpeedPerMinute) + static_cast<double>(e),
                                   static_cast<double>(MaximumEnergyStorage));
      Store().SetFloat(energyLeftKey, static_cast<float>(next));
      Store().Save();
    }
    // A clock set back regenerates nothing: counting from the new time keeps the energy as it
    // was, where a negative elapsed time would drain it below zero and switch energy off.
  }
  Store().SetString(lastEnergyExtractionDateKey, std::to_string(now));
  Store().Save();
}

std::optional<int64_t> EnergyManager::NextExtractionTicks() {
  const float e = EnergyLeft();
  if (e < 0 || e >= MaximumEnergyStorage) return std::nullopt;
  int64_t then = 0;
  if (!ParseTicks(Store().GetString(lastEnergyExtractionDateKey, ""), then)) return std::nullopt;
  return then + engine::ticks::PerSecond;
}

TimeSpan EnergyManager::TimeTillNextFullEnergy() {
  const float e = EnergyLeft();
  if (e >= MaximumEnergyStorage || e <= 0) return TimeSpan::Zero();
  const double ed = e;
  return TimeSpan::FromMinutes((std::floor(ed) - ed + 1) / static_cast<double>(EnergyExtractionSpeedPerMinute));
}

bool EnergyManager::CanPlay() {
  const int id = ActiveLevelId();
  const float e = EnergyLeft();
  return id < FirstLevelForEnergyId || e < 0 || e >= EnergyCostPerLevel;
}

void EnergyManager::OnLevelPlayAttempt() {
  const float e = EnergyLeft();
  if (e < 0 || ActiveLevelId() < FirstLevelForEnergyId) return;
  StoreEnergy(std::max(e - EnergyCostPerLevel, 0.0f));
}

void EnergyManager::AddExtraEnergy(int energyCount) { StoreEnergy(EnergyLeft() + static_cast<float>(energyCount)); }

void EnergyManager::SetEnergyToInfinite() { StoreEnergy(-1.0f); }

bool EnergyManager::RewardedAdReady() { return engine::Ctx().services.ads->IsReady(RewardedVideoPlacement); }

void EnergyManager::ShowAd(const std::string& sceneToLoad, engine::GameObject* showIfFails) {
  AdOffer& offer = engine::Ctx().State<AdOffer>();
  offer.loadThis = sceneToLoad;
  offer.adFail = showIfFails;
  const bool ready = RewardedAdReady();
  if (ready)
    AnalyticsManager::ReportEvent(Events::AdStart, {{Param::Source, AdSource}});
  else
    AnalyticsManager::ReportEvent(Events::AdFail, {{Param::Source, AdSource}, {Param::Error, "Ad not ready"}});
  engine::Ctx().services.ads->Show(RewardedVideoPlacement,
                                   [ready](engine::ShowResult r) { onRewardedVideoShown(r, !ready); });
}

void EnergyManager::JustResume() { onRewardedVideoShown(engine::ShowResult::Failed); }

void EnergyManager::onRewardedVideoShown(engine::ShowResult result) { onRewardedVideoShown(result, false); }

void EnergyManager::onRewardedVideoShown(engine::ShowResult result, bool notReadyReported) {
  const AdOffer offer = engine::Ctx().State<AdOffer>();
  if (result != engine::ShowResult::Finished || notReadyReported) {
    if (!notReadyReported)
      AnalyticsManager::ReportEvent(Events::AdFail, {{Param::Source, AdSource}, {Param::Error, ResultName(result)}});
    if (engine::GameObject* popup = offer.adFail.get()) popup->SetActive(true);
    return;
  }
  if (EnergyLeft() < 0) return;
  AnalyticsManager::ReportEvent(Events::AdComplete, {{Param::Source, AdSource}});
  AnalyticsManager::ReportEvent(Events::PurchaseByFree, {{Param::PurchaseType, "watch_ads"}, {Param::ItemType, "energy"}});
  AddExtraEnergy(EnergyForVideo);
  if (!offer.loadThis.empty()) engine::Ctx().scenes.LoadScene(offer.loadThis);
}

}  // namespace Assets::Scripts::Energy
