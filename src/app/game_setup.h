// Installs the game on the engine: the save store and analytics sink, the level file check, the
// sounds, the scenes, and the first scene. Called once by the front end after the pictures are in.
#pragma once
#include <string>

#include "app/options.h"

namespace app {

// False with a one-line reason when the options name something that does not exist (a level, a
// scene) or the level file is broken; `exitCode` then says how to leave.
bool SetupGame(const Options& options, std::string* error, int* exitCode);

// Pauses a running level and holds the music (the window lost focus or went to the background).
void PauseGameForBackground();
// Lets the music go on when the window has its focus back; the level waits for its resume button.
void ResumeAfterBackground();

}  // namespace app
