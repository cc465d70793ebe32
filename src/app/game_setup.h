// Installs the game on the engine: the save store and analytics sink, the level file check, the
// sounds, the scenes, and the first scene. Called once by the front end after the pictures are in.
#pragma once
#include <functional>
#include <string>

#include "app/options.h"

namespace app {

struct SetupResult {
  std::string error;  // one line; empty when the game is set up
  int exitCode = 0;   // how to leave when it is not
  bool ok() const { return error.empty(); }
};

// Registers scenes beyond the game's own before the first scene loads (the development build's).
using SceneRegistrar = std::function<void(const Options&)>;

// Fails with a reason when the options name something that does not exist (a level, a scene) or
// the level file is broken.
SetupResult SetupGame(const Options& options, const SceneRegistrar& extraScenes = {});

// Pauses a running level and holds the music (the window lost focus or went to the background).
void PauseGameForBackground();
// Lets the music go on when the window has its focus back; the level waits for its resume button.
void ResumeAfterBackground();

}  // namespace app
