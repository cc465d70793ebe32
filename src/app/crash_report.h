// Crash reports: on a fatal signal or an unhandled exception, the current run's journal and the
// log's last lines go to the data folder (crash.cfj, crash.log); the next start says where they
// are, and `corefall --replay crash.cfj` plays the run up to the crash (in a debugger if need be).
#pragma once
#include <string>

namespace app {

// Installs the handlers for the data folder `dir` (nothing is written when it is empty). A report
// of the previous start's crash is announced on stderr and in the log, and moved to last-crash.*.
void InstallCrashReport(const std::string& dir);
// What a crash now would write: the run's journal (empty: no run) and the log's last lines.
void UpdateCrashSnapshot(std::string journal, std::string logTail);

}  // namespace app
