// corefall-replay: replays the run journal on standard input headless against the level files
// given as arguments, and prints one JSON line: the outcome, or why the journal was refused.
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>

int main(int argc, char** argv) {
  std::string journal((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::vector<std::string> levelFiles(argv + 1, argv + argc);
  (void)levelFiles;
  // Until the game's headless replay is linked in, nothing is accepted.
  std::cout << nlohmann::json{{"ok", false}, {"error", "replay_unavailable"}, {"message", "this server cannot replay runs yet"}}.dump()
            << std::endl;
  return 0;
}
