// The game's name and version, for --version and the analytics sink.
#pragma once
#include <string>

namespace corefall {
std::string GameVersion();
}
