// The game program.
#include <string>
#include <vector>

#include "app/app.h"

// Passes the arguments after the program name to RunProgram and returns its result.
int main(int argc, char** argv) { return app::RunProgram(std::vector<std::string>(argv + 1, argv + argc)); }
