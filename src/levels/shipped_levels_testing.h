// The shipped level file's text, read straight from the source tree: for tests, benchmarks and
// tools only. The game itself gets the file through the front end's resources.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

inline std::string ShippedLevelFileText() {
  std::ifstream in(std::string(COREFALL_DATA_SOURCE_DIR) + "/levels.xml", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
