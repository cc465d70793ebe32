/*
 * Passes a vibration pattern to the platform's haptics service, or does nothing when vibration is
 * off or unavailable.
 */
#include "presentation/haptic_feedback.h"

#include "engine/context.h"
#include "services/settings_controller.h"

namespace haptics {

void Play(const std::vector<int>& pattern) {
  if (!Assets::Scripts::SettingsController::Haptics()) return;
  if (engine::Haptics* h = engine::Ctx().services.haptics.get()) h->Vibrate(pattern);
}

}  // namespace haptics
