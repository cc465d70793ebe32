// Stored switches: booleans as the integers 1 and 0, read as greater than 0.
#include "services/settings_controller.h"

#include "engine/context.h"

namespace Assets::Scripts {

// Keeps the player's switches in the store, saving each change at once, and holds the system's
// reduced-motion preference beside them in memory only.
bool SettingsController::GetBool(const std::string& key, bool defvalue) {
  return engine::Ctx().store->GetInt(key, defvalue ? 1 : 0) > 0;
}

namespace {
// Never written to the store, so it is false in each new context until set.
struct SystemMotion {
  bool reduced = false;
};
}  // namespace

bool SettingsController::SystemPrefersReducedMotion() { return engine::Ctx().State<SystemMotion>().reduced; }
void SettingsController::SetSystemPrefersReducedMotion(bool value) { engine::Ctx().State<SystemMotion>().reduced = value; }

void SettingsController::SetBool(const std::string& key, bool val) {
  auto& store = *engine::Ctx().store;
  store.SetInt(key, val ? 1 : 0);
  store.Save();
}

}  // namespace Assets::Scripts
