// corefall-server-load: many clients at once against a corefall-server on the loopback, each
// posting real run journals and reading the board; bounded in count and in time. Run it through
// server/with_postgres.sh (it starts its own server against that cluster) and it prints one JSON
// line: accepted posts per second, replay time per run, p50/p99 latency of posts and reads.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <iostream>
#include <map>
#include <mutex>
#include <numeric>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "engine/base64.h"
#include "run_recorder.h"
#include "server_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// The defaults stand for flags that are not given. `replayWorkers` 0 means that no worker count is
// passed to the server, and `recorders` is the number of child processes that make the journals
// before the load starts.
struct Options {
  int clients = 200, posts = 20, level = 26, botLandings = 5, recorders = 4, replayWorkers = 0;
  double seconds = 300;
  std::string levels = COREFALL_LEVELS_FILE;
};

// Nearest rank over a sorted copy, so the caller's order stays. With ten values, p 0.5 gives 0.5 *
// 9 + 0.5 = 5, the sixth smallest, and p 0.99 gives 9.41, cut to 9, the largest. The empty case
// must leave first, because size() - 1 would wrap round.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Records `count` runs in `processes` child processes (the game's context is process-wide).
std::vector<std::string> RecordJournals(const Options& o, int count) {
  const std::string text = ReadFile(o.levels);
  // The parent's pid is taken before the fork, so all children write to one folder and two load
  // runs at the same time keep apart.
  const auto dir = std::filesystem::temp_directory_path() / ("corefall-load-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::vector<pid_t> children;
  for (int p = 0; p < o.recorders; ++p) {
    const pid_t pid = fork();
    if (pid == 0) {
      // Each child takes every `recorders`-th run: with four of them, child 1 records runs 1, 5, 9
      // and so on. No two children write the same file, and 1000 + i belongs to the run, whichever
      // child records it.
      for (int i = p; i < count; i += o.recorders) {
        const server::RecordedRun run = server::RecordRun(text, o.level, 1000 + i, o.botLandings);
        std::ofstream(dir / std::to_string(i), std::ios::binary) << run.journal;
      }
      // _exit skips the exit handlers and stdio buffers inherited from the parent. The journal
      // files are already closed by then, each at the end of its own statement.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  std::vector<std::string> journals;
  // Reading by run number makes journals[i] run i, whichever child finished first; the clients
  // index into this order.
  for (int i = 0; i < count; ++i) journals.push_back(ReadFile((dir / std::to_string(i)).string()));
  std::filesystem::remove_all(dir);
  return journals;
}

}  // namespace

// All journals are recorded before the server starts, so recording takes no processor time from
// the measured part. Then every client thread runs to its end, the server stops and the report is
// printed.
int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    // Text that is no number reads as 0, which the clamps then lift to the lowest value:
    // "--clients x" gives one client.
    const double v = std::atof(argv[i + 1]);
    if (a == "--clients") o.clients = std::clamp(static_cast<int>(v), 1, 1000);
    else if (a == "--posts") o.posts = std::clamp(static_cast<int>(v), 1, 1000);
    else if (a == "--seconds") o.seconds = std::clamp(v, 1.0, 1800.0);
    else if (a == "--bot-landings") o.botLandings = std::max(0, static_cast<int>(v));
    else if (a == "--recorders") o.recorders = std::clamp(static_cast<int>(v), 1, 64);
    else if (a == "--replay-workers") o.replayWorkers = std::max(0, static_cast<int>(v));
    else if (a == "--level") o.level = static_cast<int>(v);
    else {
      std::cerr << "usage: corefall-server-load [--clients N] [--posts M] [--seconds T] [--bot-landings K]"
                   " [--recorders P] [--replay-workers W] [--level L]\n";
      return 2;
    }
  }
  // Looked up before recording, so that a missing database ends the program at once.
  const char* database = std::getenv("COREFALL_TEST_DATABASE");
  if (!database) {
    std::cerr << "corefall-server-load: run it through server/with_postgres.sh\n";
    return 2;
  }
  const auto recordStart = Clock::now();
  // One journal for each post, 200 * 20 = 4000 by default, so no recording is sent twice.
  const std::vector<std::string> journals = RecordJournals(o, o.clients * o.posts);
  const double recordSeconds = std::chrono::duration<double>(Clock::now() - recordStart).count();
  size_t journalBytes = 0;
  for (const auto& j : journals) journalBytes += j.size();
  std::cerr << "recorded " << journals.size() << " runs in " << recordSeconds << " s\n";

  // The rates and bursts are set high so that the limits do not turn the load away. Threads and
  // queue grow with the clients: 200 of them give 208 and 400.
  std::vector<std::string> flags = {"--levels", o.levels, "--replayer", COREFALL_REPLAY_PROGRAM,
                                    "--address-rate", "100000", "--address-burst", "100000",
                                    "--register-rate", "100000", "--register-burst", "100000",
                                    "--player-rate", "1000", "--player-burst", "1000",
                                    "--http-threads", std::to_string(o.clients + 8),
                                    "--replay-queue", std::to_string(o.clients * 2),
                                    "--replay-ms", "30000"};
  if (o.replayWorkers) flags.insert(flags.end(), {"--replay-workers", std::to_string(o.replayWorkers)});
  server::ServerProcess serverProcess(COREFALL_SERVER_PROGRAM, database, flags);
  const int port = serverProcess.port();
  const std::string board = "corefall.endless.tide";

  // Guards the three latency lists and `outcomes`, which all client threads write.
  std::mutex mutex;
  std::vector<double> postMs, readMs, replayMs;
  std::map<std::string, int> outcomes;
  std::atomic<int> accepted{0};
  // The time limit covers the clients' part, not the recording. It is looked at before each post,
  // so a request under way still finishes.
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  const auto start = Clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < o.clients; ++c)
    clients.emplace_back([&, c] {
      httplib::Client http("127.0.0.1", port);
      http.set_keep_alive(true);
      http.set_tcp_nodelay(true);
      http.set_read_timeout(60, 0);
      // 200 connections at once overflow the server's short listen queue: a refused connect is
      // tried again, a few times.
      auto reg = http.Post("/v1/players", json{{"name", "load_" + std::to_string(c)}}.dump(), "application/json");
      // Up to four more tries, after 200, 400, 600 and 800 ms, for a refused connect as well as
      // for any status but 201.
      for (int attempt = 1; attempt < 5 && !(reg && reg->status == 201); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
        reg = http.Post("/v1/players", json{{"name", "load_" + std::to_string(c)}}.dump(), "application/json");
      }
      if (!reg || reg->status != 201) {
        std::lock_guard lock(mutex);
        ++outcomes[reg ? "register_" + std::to_string(reg->status) : "register_" + httplib::to_string(reg.error())];
        return;
      }
      const httplib::Headers auth = {{"Authorization", "Bearer " + json::parse(reg->body)["token"].get<std::string>()}};
      for (int p = 0; p < o.posts && Clock::now() < deadline; ++p) {
        // Client c owns a block of its own: with 20 posts each, client 3 sends journals 60 to 79.
        const std::string& journal = journals[static_cast<size_t>(c * o.posts + p)];
        const std::string body = json{{"leaderboard", board}, {"journal", engine::Base64Encode(journal)}}.dump();
        // The body is built before the clock starts, and the lock is taken after both times are
        // measured, so neither encoding nor waiting for other clients counts as latency.
        auto t0 = Clock::now();
        auto res = http.Post("/v1/runs", auth, body, "application/json");
        const double post = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        t0 = Clock::now();
        auto read = http.Get(("/v1/boards/" + board + "?top=10").c_str(), auth);
        const double got = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        std::lock_guard lock(mutex);
        postMs.push_back(post);
        if (read && read->status == 200) readMs.push_back(got);
        else ++outcomes["read_failed"];
        if (!res) {
          ++outcomes["no_answer"];
          continue;
        }
        // Parsing without exceptions: a body that is not JSON gives a value that is no object, and
        // a refused post is then counted as plain "error".
        const json answer = json::parse(res->body, nullptr, false);
        if (res->status == 201) {
          ++accepted;
          replayMs.push_back(answer.value("replay_ms", 0.0));
          ++outcomes["accepted"];
        } else {
          ++outcomes[answer.is_object() ? answer.value("error", "error") : "error"];
        }
      }
    });
  // After the joins nothing else writes the lists, so the report reads them without the lock.
  for (auto& t : clients) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  serverProcess.Stop();

  json report = {
      {"clients", o.clients},
      {"posts_per_client", o.posts},
      {"posts", postMs.size()},
      {"outcomes", outcomes},
      {"seconds", seconds},
      {"accepted_posts_per_second", accepted / seconds},
      {"replay_ms_mean", replayMs.empty() ? 0 : std::accumulate(replayMs.begin(), replayMs.end(), 0.0) / replayMs.size()},
      {"replay_ms_p50", Percentile(replayMs, 0.5)},
      {"replay_ms_p99", Percentile(replayMs, 0.99)},
      {"post_ms_p50", Percentile(postMs, 0.5)},
      {"post_ms_p99", Percentile(postMs, 0.99)},
      {"read_ms_p50", Percentile(readMs, 0.5)},
      {"read_ms_p99", Percentile(readMs, 0.99)},
      {"journal_bytes_mean", journals.empty() ? 0 : journalBytes / journals.size()},
      {"replay_workers", o.replayWorkers ? o.replayWorkers : static_cast<int>(std::thread::hardware_concurrency())},
      {"record_seconds", recordSeconds},
  };
  std::cout << report.dump() << std::endl;
  // Looked up after the report is printed, since [] adds a zero entry when no post was accepted.
  return outcomes["accepted"] == static_cast<int>(postMs.size()) ? 0 : 1;
}
