// SIGTERM, SIGINT and SIGHUP end the game through its normal shutdown instead of killing it.
#pragma once

namespace app {

// Installs the handlers (once; later calls do nothing). Call before SDL_Init, which then keeps
// them and leaves the window's close button to its own quit event.
void InstallShutdownSignals();

// True once one of the signals arrived: the frame loop stops and the game shuts down normally.
bool ShutdownRequested();

}  // namespace app
