// A signal only sets a flag; the frame loop reads it between frames, where stopping is safe.
#include "app/shutdown_signals.h"

#include <csignal>
#include <initializer_list>

#ifndef __EMSCRIPTEN__
#include <signal.h>
#endif

namespace app {

namespace {
volatile std::sig_atomic_t requested = 0;

#ifndef __EMSCRIPTEN__
bool installed = false;
void OnSignal(int) { requested = 1; }
#endif
}  // namespace

void InstallShutdownSignals() {
#ifndef __EMSCRIPTEN__
  if (installed) return;
  installed = true;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
#endif
}

bool ShutdownRequested() { return requested != 0; }

}  // namespace app
