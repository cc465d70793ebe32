// The energy store: off until the end of the first run of level 3, then charged for levels from
// 4 on and refilled from the wall-clock time between two regeneration steps; rewarded videos,
// shares and reviews add to it. The value and its dates live in the store.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/object.h"
#include "engine/services.h"
#include "services/time_span.h"

namespace Assets::Scripts::Energy {

class EnergyManager {
 public:
  static constexpr int MaximumEnergyStorage = 15;
  static constexpr int InitialEnergyCharge = 9;
  static constexpr int EnergyCostPerLevel = 3;
  static constexpr int FirstLevelForEnergyId = 4;
  static constexpr float EnergyExtractionSpeedPerMinute = 0.33f;
  static constexpr int EnergyForVideo = 10;

  static constexpr const char* lastEnergyExtractionDateKey = "extractionDate";
  static constexpr const char* energyLeftKey = "energyLeft";
  static constexpr const char* energyCalculatingKey = "energyCounting";
  static constexpr const char* showEnergyPopupKey = "showEnergyPopup";
  static constexpr const char* RewardedVideoPlacement = "rewardedVideo";
  static constexpr const char* AdSource = "extraEnergy";

  // The stored energy; -1 when absent. Negative means energy is off: everything is free.
  static float EnergyLeft();
  static bool ShowEnergyInUI() { return EnergyLeft() > 0; }
  static bool ShowEnergyPopup();
  static void EnergyPopupShown();

  // At the end of every run: switches energy on after the first run of level 3.
  static void LaunchEnergyCalculation();
  // One regeneration step from the time since the previous one.
  static void ExtractEnergy();
  // Wall-clock ticks at which ExtractEnergy next changes the energy (a second after the last
  // extraction), or nullopt while nothing regenerates.
  static std::optional<int64_t> NextExtractionTicks();
  // Until the energy reaches its next whole unit; zero when full, empty or off.
  static TimeSpan TimeTillNextFullEnergy();
  static bool CanPlay();
  // Charges the start of the active level (after CanPlay allowed it).
  static void OnLevelPlayAttempt();
  // No upper limit: rewards may lift the energy above the regeneration cap.
  static void AddExtraEnergy(int energyCount);
  static void SetEnergyToInfinite();

  static bool RewardedAdReady();
  // Offers a rewarded video worth 10 energy; loads `sceneToLoad` (when not empty) after the
  // reward, or shows `showIfFails` when the video fails or is skipped.
  static void ShowAd(const std::string& sceneToLoad, engine::GameObject* showIfFails);
  // Treats the pending video as failed.
  static void JustResume();

  // The pending offer, one at a time.
  struct AdOffer {
    std::string loadThis;
    engine::Ref<engine::GameObject> adFail;
  };

 private:
  static void onRewardedVideoShown(engine::ShowResult result);
  // `notReadyReported`: the request was already reported as failed ("Ad not ready"), and one
  // request has one outcome: the service's answer then only closes it, with no reward.
  static void onRewardedVideoShown(engine::ShowResult result, bool notReadyReported);
  static void StoreEnergy(float value);
  static int ActiveLevelId();
};

}  // namespace Assets::Scripts::Energy
