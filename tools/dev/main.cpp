// corefall-dev: the game with the development scenes ("demo", "gallery", "big_board") added, for
// looking at the renderer and the art (--scene NAME). Never shipped.
#include <string>
#include <vector>

#include "app/app.h"
#include "dev_scenes.h"

int main(int argc, char** argv) {
  return app::RunProgram(std::vector<std::string>(argv + 1, argv + argc),
                         [](const app::Options& options) { app::RegisterDevScenes(options.level); });
}
