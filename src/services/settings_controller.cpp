// Stored switches: booleans as the integers 1 and 0, read as greater than 0.
#include "services/settings_controller.h"

#include "engine/context.h"

namespace Assets::Scripts {

bool SettingsController::GetBool(const std::string& key, bool defvalue) {
  return engine::Ctx().store->GetInt(key, defvalue ? 1 : 0) > 0;
}

void SettingsController::SetBool(const std::string& key, bool val) {
  auto& store = *engine::Ctx().store;
  store.SetInt(key, val ? 1 : 0);
  store.Save();
}

}  // namespace Assets::Scripts
