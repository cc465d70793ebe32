// The crash handlers write only what was prepared before the crash, with plain system calls.
#include "app/crash_report.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "engine/context.h"

namespace app {

#ifndef __EMSCRIPTEN__
namespace {

constexpr int Signals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
struct sigaction g_previous[sizeof Signals / sizeof Signals[0]];

std::string g_journalPath, g_logPath;
// Two slots, so that a crash while one is being refilled writes the other, complete one.
std::string g_journal[2], g_log[2];
std::atomic<int> g_slot{-1};
std::atomic<bool> g_written{false};


void Put(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, data, n);
    if (w <= 0) return;
    data += w;
    n -= static_cast<size_t>(w);
  }
}

void WriteReport(const char* why) {
  if (g_written.exchange(true)) return;
  const int slot = g_slot.load();
  if (slot >= 0 && !g_journal[slot].empty()) {
    const int jfd = open(g_journalPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (jfd >= 0) {
      Put(jfd, g_journal[slot].data(), g_journal[slot].size());
      fsync(jfd);
      close(jfd);
    }
  }
  std::string none;
  const std::string& log = slot >= 0 ? g_log[slot] : none;
  // The reason last, after the log's lines; the text was made before the crash but for `why`.
  const int fd = g_logPath.empty() ? -1 : open(g_logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    Put(fd, log.data(), log.size());
    const char head[] = "corefall crashed: ";
    Put(fd, head, sizeof head - 1);
    Put(fd, why, __builtin_strlen(why));
    Put(fd, "\n", 1);
    fsync(fd);
    close(fd);
  }
}

void OnFatalSignal(int sig) {
  const char* why = sig == SIGSEGV ? "segmentation fault"
                    : sig == SIGABRT ? "abort"
                    : sig == SIGFPE  ? "arithmetic error"
                    : sig == SIGILL  ? "illegal instruction"
                                     : "bus error";
  WriteReport(why);
  // The crash goes on as it would have: to the previous handler (a sanitizer's, a debugger's) or
  // to the default, which ends the process.
  for (size_t i = 0; i < sizeof Signals / sizeof Signals[0]; ++i)
    if (Signals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  raise(sig);
}

void OnTerminate() {
  WriteReport("unhandled exception");
  signal(SIGABRT, SIG_DFL);
  std::abort();
}

}  // namespace

void InstallCrashReport(const std::string& dir) {
  static bool installed = false;
  if (dir.empty()) return;
  namespace fs = std::filesystem;
  g_journalPath = (fs::path(dir) / "crash.cfj").string();
  g_logPath = (fs::path(dir) / "crash.log").string();
  std::error_code ec;
  if (fs::exists(g_logPath, ec)) {
    const std::string journal = (fs::path(dir) / "last-crash.cfj").string();
    const std::string log = (fs::path(dir) / "last-crash.log").string();
    fs::remove(journal, ec);
    const bool withJournal = fs::exists(g_journalPath, ec);
    if (withJournal) fs::rename(g_journalPath, journal, ec);
    fs::rename(g_logPath, log, ec);
    const std::string text = withJournal ? "The game crashed last time; its run is in " + journal +
                                               " (corefall --replay " + journal + ") and the log's last lines in " + log
                                         : "The game crashed last time, outside a run; the log's last lines are in " + log;
    std::fprintf(stderr, "corefall: %s\n", text.c_str());
    engine::Ctx().log.Info(text);
  }
  if (installed) return;
  installed = true;
  for (size_t i = 0; i < sizeof Signals / sizeof Signals[0]; ++i) {
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(Signals[i], &action, &g_previous[i]);
  }
  std::set_terminate(OnTerminate);
}

void UpdateCrashSnapshot(std::string journal, std::string logTail) {
  const int next = g_slot.load() == 0 ? 1 : 0;
  g_journal[next] = std::move(journal);
  g_log[next] = std::move(logTail);
  g_slot.store(next);
}
#else
// The page has no signals to catch; a crashed page reloads.
void InstallCrashReport(const std::string&) {}
void UpdateCrashSnapshot(std::string, std::string) {}
#endif

}  // namespace app
