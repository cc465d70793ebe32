// libFuzzer target for the level file reader: any input is refused cleanly or read, and whatever
// is read survives being written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "levels/level_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Assets::Scripts::Level;
  const LevelFileResult first = ParseLevelFile(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!first.Ok()) {
    if (!first.levels.empty()) std::abort();  // a refused file yields no levels
    return 0;
  }
  for (const auto& level : first.levels)
    if (level.ChangeSteps.empty()) std::abort();
  const LevelFileResult second = ParseLevelFile(WriteLevelFile(first.levels));
  if (!second.Ok()) {
    std::fprintf(stderr, "written file refused: %s\n", second.error.c_str());
    std::abort();
  }
  if (!(second.levels == first.levels)) {
    std::fprintf(stderr, "round trip changed the levels\n");
    std::abort();
  }
  return 0;
}
