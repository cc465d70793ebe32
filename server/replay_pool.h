// Replays of posted journals, off the request threads: a fixed number of workers take journals
// from a bounded queue; each replay runs in a child process (the game's context is process-wide,
// and a child can be killed when a hostile journal runs past its time limit).
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace server {

// What a headless replay of a journal gave.
struct ReplayOutcome {
  int level = 0;
  long long frames = 0;
  int landings = 0;
  long long score = 0;         // the points of the replay
  long long claimedScore = 0;  // the points the journal says it made
  std::string ended;  // "won", "lost" or "no"
  std::string boardHash;
  std::string leaderboard;  // the board of the replayed level in the level file, "" when none
};

struct ReplayAnswer {
  enum class Kind {
    Ok,       // `outcome` holds the replayed run
    Refused,  // the journal itself is at fault: `error` and `message` say how
    Timeout,  // the replay ran past its time limit and was stopped
    Busy,     // the queue was full; nothing was replayed
    Failed,   // the replayer could not run or crashed
  };
  Kind kind = Kind::Failed;
  ReplayOutcome outcome;
  std::string error;
  std::string message;
  double seconds = 0;  // wall time of the replay itself
};

// Replays one journal, blocking, on a worker thread.
using ReplayFunction = std::function<ReplayAnswer(const std::string& journal)>;

// Runs `program args...` with the journal on its standard input; the program prints one JSON line
// (see replayer_main.cpp). Killed after `limit` of wall time (and limited to about as much CPU).
ReplayFunction ChildProcessReplayer(std::string program, std::vector<std::string> args,
                                    std::chrono::milliseconds limit);

class ReplayPool {
 public:
  ReplayPool(ReplayFunction replay, int workers, size_t maxQueued);
  ~ReplayPool();
  ReplayPool(const ReplayPool&) = delete;
  ReplayPool& operator=(const ReplayPool&) = delete;

  // A future that holds Busy at once when the queue is full.
  std::future<ReplayAnswer> Submit(std::string journal);
  size_t Queued() const;

 private:
  struct Job {
    std::string journal;
    std::promise<ReplayAnswer> done;
  };
  void Work();
  ReplayFunction replay_;
  size_t maxQueued_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace server
