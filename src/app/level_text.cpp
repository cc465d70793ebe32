// Reading the level file into the resources.
#include "app/level_text.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/context.h"

namespace app {

bool LoadLevelText(const Options& options, std::string* error) {
  std::string path = options.levelsFile;
  if (path.empty()) {
    // The shipped level file, when the game runs from its build tree.
    const std::string shipped = std::string(COREFALL_DATA_SOURCE_DIR) + "/levels.xml";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(shipped, ec)) return true;
    path = shipped;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    if (error) *error = "cannot read level file " + path;
    return false;
  }
  engine::Ctx().resources.AddText("levels", text.str());
  return true;
}

}  // namespace app
