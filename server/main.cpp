// corefall-server: the shared leaderboards. Every posted run is replayed from its journal by a
// child process before its points are stored.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <pqxx/pqxx>
#include <thread>

#include "score_server.h"

namespace {

// Turns the command line into a running server and a stop signal into an orderly exit. main reads
// the flags into a ServerConfig and a few locals, checks the level files and the replay program,
// then builds the database, the replay pool and the HTTP server, the last using the other two.
// Run() holds the main thread while a second thread waits for SIGTERM or SIGINT and asks the
// server to stop. The exit code is 2 for a bad command line, 1 for a failed start or an exception,
// and 0 after a stop or --help.
const char* const Usage =
    "usage: corefall-server --database CONNINFO --levels FILE [--levels FILE...] [options]\n"
    "  --listen HOST          address to listen on (default 127.0.0.1)\n"
    "  --port N               port (default 0: any free one, printed at start)\n"
    "  --database CONNINFO    PostgreSQL connection string (or COREFALL_DATABASE)\n"
    "  --levels FILE          a level file runs may name (repeatable)\n"
    "  --allow-origin ORIGIN  a web page's origin (\"https://host[:port]\") that may call from a browser (repeatable)\n"
    "  --replayer PATH        the replay program (default: corefall-replay beside this one)\n"
    "  --replay-workers N     replays at once (default: the number of cores)\n"
    "  --replay-queue N       runs waiting for a replay before posts are refused (default 8 per worker)\n"
    "  --replay-ms N          time limit of one replay (default 10000)\n"
    "  --max-body BYTES       largest request body (default 262144)\n"
    "  --http-threads N       request threads (default 32)\n"
    "  --db-connections N     PostgreSQL connections (default 16)\n"
    "  --address-rate R --address-burst B   requests per second per address\n"
    "  --player-rate R --player-burst B     authenticated requests per second per player\n"
    "  --register-rate R --register-burst B registrations per second per address\n"
    "Rate limits are kept in this process: behind a load balancer each process counts on its own.\n";

// strtod leaves `end` at the first character it cannot use, so the whole text has to be a number:
// "8x" is refused at the x, and "-1" by the sign test. `*out` is written even when the answer is
// false.
bool Number(const char* text, double* out) {
  char* end = nullptr;
  *out = std::strtod(text, &end);
  return end && *end == 0 && *out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  server::ServerConfig config;
  std::string database = std::getenv("COREFALL_DATABASE") ? std::getenv("COREFALL_DATABASE") : "";
  std::vector<std::string> levels;
  // Taken from the path the program was started with: /opt/bin/corefall-server gives
  // /opt/bin/corefall-replay.
  std::string replayer = (std::filesystem::path(argv[0]).parent_path() / "corefall-replay").string();
  // hardware_concurrency() may answer 0 when it cannot tell, so one worker is the floor.
  int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // A queue of -1 means none was given. No flag can produce it, since Number refuses negatives, so
  // an explicit 0 stays 0 and is not taken for the default.
  int queue = -1, replayMs = 10000, connections = 16;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help") {
      std::cout << Usage;
      return 0;
    }
    // Every flag but --help takes the next argument, so one in last place is refused here before
    // its name is looked at.
    if (i + 1 >= argc) {
      std::cerr << "corefall-server: " << a << " needs a value\n" << Usage;
      return 2;
    }
    const char* v = argv[++i];
    double n = 0;
    // Parsed for every flag, but the text flags below ignore the result. The `!number` branch has
    // to stay after them and before the numeric ones, or a host or path would be refused as a bad
    // number.
    const bool number = Number(v, &n);
    if (a == "--listen") config.host = v;
    else if (a == "--database") database = v;
    else if (a == "--levels") levels.push_back(v);
    else if (a == "--replayer") replayer = v;
    else if (a == "--allow-origin") {
      const std::string origin = v;
      if ((origin.rfind("http://", 0) != 0 && origin.rfind("https://", 0) != 0) || origin.back() == '/' ||
          origin.find('/', origin.find("//") + 2) != std::string::npos) {
        std::cerr << "corefall-server: --allow-origin takes scheme://host[:port], not " << origin << "\n";
        return 2;
      }
      config.allowedOrigins.push_back(origin);
    }
    else if (!number) {
      std::cerr << "corefall-server: bad value for " << a << ": " << v << "\n";
      return 2;
    } else if (a == "--port") config.port = static_cast<int>(n);
    else if (a == "--replay-workers") workers = std::max(1, static_cast<int>(n));
    else if (a == "--replay-queue") queue = static_cast<int>(n);
    else if (a == "--replay-ms") replayMs = std::max(1, static_cast<int>(n));
    else if (a == "--max-body") config.maxBodyBytes = static_cast<size_t>(n);
    else if (a == "--http-threads") config.httpThreads = std::max(1, static_cast<int>(n));
    else if (a == "--db-connections") connections = std::max(1, static_cast<int>(n));
    else if (a == "--address-rate") config.addressRate = n;
    else if (a == "--address-burst") config.addressBurst = n;
    else if (a == "--player-rate") config.playerRate = n;
    else if (a == "--player-burst") config.playerBurst = n;
    else if (a == "--register-rate") config.registerRate = n;
    else if (a == "--register-burst") config.registerBurst = n;
    else {
      std::cerr << "corefall-server: unknown flag " << a << "\n" << Usage;
      return 2;
    }
  }
  if (database.empty() || levels.empty()) {
    std::cerr << Usage;
    return 2;
  }
  for (const auto& l : levels)
    if (!std::filesystem::is_regular_file(l)) {
      std::cerr << "corefall-server: no level file " << l << "\n";
      return 1;
    }
  // Checked now so that a wrong path ends the start instead of showing up with the first posted
  // run.
  if (access(replayer.c_str(), X_OK) != 0) {
    std::cerr << "corefall-server: cannot run the replayer " << replayer << "\n";
    return 1;
  }
  // A client that goes away mid-answer must not end the server.
  signal(SIGPIPE, SIG_IGN);
  // Blocked before the stopper and the server's objects exist, because a new thread inherits the
  // mask. The signal then stays pending until sigwait takes it; in a thread that left it
  // unblocked, its default action would end the process.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    // Locals go in reverse order, so the HTTP server is destroyed before the pool and the database
    // it refers to. Migrate() comes before Bind() so that the tables exist before a request can
    // arrive.
    server::Database db(database, connections);
    db.Migrate();
    server::ReplayPool pool(server::ChildProcessReplayer(replayer, levels, std::chrono::milliseconds(replayMs)), workers,
                            queue >= 0 ? static_cast<size_t>(queue) : static_cast<size_t>(workers) * 8);
    server::ScoreServer http(config, db, pool);
    const int port = http.Bind();
    if (port < 0) {
      std::cerr << "corefall-server: cannot listen on " << config.host << ":" << config.port << "\n";
      return 1;
    }
    std::atomic<bool> ran{false};
    std::thread stopper([&] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      // A stop that comes before Run() has begun to listen does nothing, and the server would then
      // listen for ever: ask again until Run() has returned.
      while (!ran) {
        http.Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    // Prints the bound port, since config.port may be 0. endl flushes, so a program reading this
    // through a pipe gets the line at once.
    std::cout << "corefall-server listening on " << config.host << ":" << port << std::endl;
    http.Run();
    // The join below needs both steps: the flag ends the stopper's loop, and the signal ends a
    // sigwait that nothing else has woken. With the flag set first, a stopper woken by this signal
    // skips Stop().
    ran = true;
    // Run() also returns when listening fails: wake the waiting thread either way.
    kill(getpid(), SIGTERM);
    stopper.join();
    std::cout << "corefall-server stopped" << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "corefall-server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
