// Reading the level file into the resources.
#include "app/level_text.h"

#include <fstream>
#include <sstream>

#include "engine/bundled_files.h"
#include "engine/context.h"

namespace app {

bool LoadLevelText(const Options& options, std::string* error) {
  const std::string& path = options.levelsFile;
  if (path.empty()) {
    // The shipped level file, compiled into the program.
    const std::string_view shipped = engine::BundledFile("levels.xml");
    if (shipped.empty()) {
      if (error) *error = "this build holds no level file: name one with --levels FILE";
      return false;
    }
    engine::Ctx().resources.AddText("levels", std::string(shipped));
    return true;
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
