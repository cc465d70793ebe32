// A corefall-server child process for tests and the load program: started on a free loopback
// port against a given database, stopped with SIGTERM (or killed) when done.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
    char line[256];
    // "corefall-server listening on 127.0.0.1:PORT"
    while (output_ && std::fgets(line, sizeof line, output_)) {
      const std::string text = line;
      const auto colon = text.rfind(':');
      if (text.find("listening on") != std::string::npos && colon != std::string::npos) {
        port_ = std::stoi(text.substr(colon + 1));
        return;
      }
    }
    Stop();
    throw std::runtime_error("the server did not start (see its error output)");
  }
  ~ServerProcess() { Stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  // SIGTERM and wait: true when it stopped cleanly.
  bool Stop(int signal = SIGTERM) {
    if (pid_ <= 0) return true;
    kill(pid_, signal);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
    }
    pid_ = 0;
    if (output_) std::fclose(output_);
    output_ = nullptr;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
  FILE* output_ = nullptr;
};

}  // namespace server
