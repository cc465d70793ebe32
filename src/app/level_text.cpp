// Reading the level file into the resources.
#include "app/level_text.h"

#include <fstream>
#include <string>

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
  // Read in large blocks: a stream copied character by character costs tens of milliseconds of
  // start-up in a browser.
  std::string text;
  char block[1 << 14];
  while (in.read(block, sizeof block) || in.gcount() > 0) text.append(block, static_cast<size_t>(in.gcount()));
  if (!in.eof() || in.bad()) {
    if (error) *error = "cannot read level file " + path;
    return false;
  }
  engine::Ctx().resources.AddText("levels", std::move(text));
  return true;
}

}  // namespace app
