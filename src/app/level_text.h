// The level file the game reads at start: the one named by the options, or the shipped one.
#pragma once
#include <string>

#include "app/options.h"

namespace app {

// Reads the level file named by the options (or the shipped one) into the resources as "levels".
// False, with a reason, when a named file cannot be read.
bool LoadLevelText(const Options& options, std::string* error);

}  // namespace app
