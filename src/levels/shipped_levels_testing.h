// The shipped level file's text, as compiled into the programs: for tests, benchmarks and tools.
// The game itself gets the file through the front end's resources.
#pragma once
#include <string>

#include "engine/bundled_files.h"

inline std::string ShippedLevelFileText() { return std::string(engine::BundledFile("levels.xml")); }
