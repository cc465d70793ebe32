// The process's service identifiers.
#include "services/game_settings.h"

#include "engine/context.h"

namespace Assets::Scripts {

GameSettings& GameSettings::Current() { return engine::Ctx().State<GameSettings>(); }

}  // namespace Assets::Scripts
