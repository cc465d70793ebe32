// The game's version, from the build.
#include "play/build_info.h"

#include "corefall_version.h"

namespace corefall {
std::string GameVersion() { return COREFALL_VERSION; }
}  // namespace corefall
