// A corefall-server child process for tests and the load program: started on a free loopback
// port against a given database, stopped with SIGTERM (or killed) when done.
#pragma once
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace server {

class ServerProcess {
 public:
  // `program`: corefall-server; `args`: flags after --database and --port 0.
  ServerProcess(const std::string& program, const std::string& database, std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("no pipe");
    std::vector<std::string> argvStrings{program, "--database", database, "--port", "0"};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
      close(out[0]);
      throw std::runtime_error("cannot start " + program);
    }
    output_ = fdopen(out[0], "r");
    // "corefall-server listening on 127.0.0.1:PORT". Bounded, so that a server that never comes up
    // fails the test instead of hanging it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(StartSeconds);
    std::string text;
    while (output_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fileno(output_), POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char c = 0;
      const ssize_t n = read(p.fd, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (c != '\n') {
        text += c;
        continue;
      }
      const auto colon = text.rfind(':');
      if (text.find("listening on") != std::string::npos && colon != std::string::npos) {
        port_ = std::stoi(text.substr(colon + 1));
        return;
      }
      text.clear();
    }
    Stop(SIGKILL);
    throw std::runtime_error("the server did not start within " + std::to_string(StartSeconds) +
                             " s (see its error output)");
  }
  ~ServerProcess() { Stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  // SIGTERM and wait: true when it stopped cleanly. A server that outlives its grace period is
  // killed, so that a test never waits on it for ever.
  bool Stop(int signal = SIGTERM) {
    if (pid_ <= 0) return true;
    kill(pid_, signal);
    int status = 0;
    bool exited = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(StopSeconds);
    for (;;) {
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited = true;
        break;
      }
      if (r < 0 && errno != EINTR) break;  // not ours to wait on any more
      if (std::chrono::steady_clock::now() >= until) {
        std::fprintf(stderr, "corefall-server %d did not stop within %d s: killed\n", static_cast<int>(pid_), StopSeconds);
        kill(pid_, SIGKILL);
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        break;
      }
      usleep(5000);
    }
    pid_ = 0;
    if (output_) std::fclose(output_);
    output_ = nullptr;
    return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  static constexpr int StartSeconds = 60;
  static constexpr int StopSeconds = 30;
  pid_t pid_ = 0;
  int port_ = 0;
  FILE* output_ = nullptr;
};

}  // namespace server
