// The play screen's energy members: the ads service at the level start, the rewarded video
// offered when a level cannot start, and its failure popup.
#include "engine/context.h"
#include "play/game_controller.h"
#include "services/scene_navigator.h"
#include "services/energy_manager.h"
#include "services/game_settings.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

using Assets::Scripts::GameSettings;
using Assets::Scripts::Energy::EnergyManager;

namespace {
enum class RuntimePlatform { IPhonePlayer, Android, Desktop };

constexpr RuntimePlatform CurrentPlatform() {
#if defined(__ANDROID__)
  return RuntimePlatform::Android;
#elif defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
  return RuntimePlatform::IPhonePlayer;
#else
  return RuntimePlatform::Desktop;
#endif
}

constexpr bool DebugBuild() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}
}  // namespace

void GameController::InitAds() {
  auto& ads = *engine::Ctx().services.ads;
  if (ads.IsInitialized()) return;
  const GameSettings& settings = GameSettings::Current();
  // On a desktop the simulated rewarded video stands in for the phone's service, so it gets the
  // id a phone other than an iPhone would use.
  const std::string& gameId =
      CurrentPlatform() == RuntimePlatform::IPhonePlayer ? settings.iosAdsGameId : settings.androidAdsGameId;
  ads.Initialize(gameId, DebugBuild());
}

void GameController::RewardedVideoEnergy() { EnergyManager::ShowAd(SceneNavigator::GameScene, m_noAdPopup); }

void GameController::HideNoRewardPopup() {
  if (m_noAdPopup) m_noAdPopup->SetActive(false);
}
