// Registers the game's scenes and picks the first one; called once by the front end after the
// pictures and sounds are in the resources.
#pragma once
#include "app/options.h"

namespace app {

void SetupGame(const Options& options);

}  // namespace app
