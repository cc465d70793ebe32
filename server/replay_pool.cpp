/*
 * Runs journal replays on worker threads, with a child process per replay. `Submit` queues a job
 * and hands back a future; a worker in `Work` takes the job, calls the replay function and fulfils
 * the promise. The function made by `ChildProcessReplayer` feeds the journal to the child's
 * standard input while reading its standard output, then turns the exit status and the text into
 * one `ReplayAnswer`. The queue and the stop flag are shared under one mutex; the replay itself
 * runs outside it, so `Submit` is not held up by a slow run.
 */
#include "replay_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

extern char** environ;

namespace server {

namespace {

// The replayer's answer is one short JSON line; more than this is a fault.
constexpr size_t MaxAnswerBytes = 64 * 1024;

ReplayAnswer Failure(std::string message) {
  ReplayAnswer a;
  a.kind = ReplayAnswer::Kind::Failed;
  a.error = "replay_failed";
  a.message = std::move(message);
  return a;
}

ReplayAnswer ParseAnswer(const std::string& text) {
  // Parsing without exceptions gives a discarded value for bad or empty text, which is not an
  // object, so a child that printed nothing ends up as Failed. A field of the wrong type makes
  // `value` throw, which `Work` catches.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return Failure("the replayer gave no answer");
  ReplayAnswer a;
  if (json.value("ok", false)) {
    a.kind = ReplayAnswer::Kind::Ok;
    ReplayOutcome& o = a.outcome;
    o.level = json.value("level", 0);
    o.frames = json.value("frames", 0LL);
    o.landings = json.value("landings", 0);
    o.score = json.value("score", 0LL);
    // A missing claim reads as -1 but a missing score as 0, so the two do not match by default.
    o.claimedScore = json.value("claimed_score", -1LL);
    o.ended = json.value("ended", "");
    o.boardHash = json.value("board_hash", "");
    o.leaderboard = json.value("leaderboard", "");
  } else {
    a.kind = ReplayAnswer::Kind::Refused;
    a.error = json.value("error", "bad_journal");
    a.message = json.value("message", "");
  }
  return a;
}

// A child that exits without reading its input must not take this process down with SIGPIPE:
// the signal is blocked on this thread for the write, and taken back if it came.
ssize_t WriteNoSignal(int fd, const char* data, size_t size) {
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  const ssize_t n = write(fd, data, size);
  if (n < 0 && errno == EPIPE) {
    const timespec none{0, 0};
    // The signal is still pending here. Taking it with a zero timeout, before the old mask
    // returns, keeps it from being delivered after all.
    sigtimedwait(&pipeSignal, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return n;
}

}  // namespace

ReplayFunction ChildProcessReplayer(std::string program, std::vector<std::string> args,
                                    std::chrono::milliseconds limit) {
  return [program = std::move(program), args = std::move(args), limit](const std::string& journal) {
    const auto start = std::chrono::steady_clock::now();
    int in[2], out[2];
    // Close-on-exec keeps these ends out of children that other workers start at the same moment;
    // a stray copy of a write end would hold back end of file.
    if (pipe2(in, O_CLOEXEC) != 0) return Failure("no pipe");
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return Failure("no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry close-on-exec, so descriptors 0 and 1 survive into the
    // program.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The request sockets of other threads stay out of the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into `argvStrings`, so it must be complete before this loop and stay
    // unchanged until the spawn.
    for (auto& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends; while it held `out[1]` open, reading the answer would not
    // reach end of file.
    close(in[0]);
    close(out[1]);
    if (spawned != 0) {
      close(in[1]);
      close(out[0]);
      // posix_spawn returns the error number itself instead of setting errno.
      return Failure(std::string("cannot start the replayer: ") + std::strerror(spawned));
    }
    // A CPU limit a little over the wall limit: a replay stuck in a loop dies even if we do not.
    const rlim_t cpu = static_cast<rlim_t>(limit.count() / 1000 + 2);
    // A limit of 10000 ms gives 12 CPU seconds before SIGXCPU and 13 before the kernel kills the
    // child outright.
    const rlimit cpuLimit{cpu, cpu + 1};
    prlimit(pid, RLIMIT_CPU, &cpuLimit, nullptr);

    // Without this, a journal larger than the pipe's buffer would block the write and the deadline
    // below would go unchecked.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    size_t written = 0;
    std::string answer;
    bool timedOut = false, tooLong = false;
    const auto deadline = start + limit;
    int writeFd = in[1];
    if (journal.empty()) {
      close(writeFd);
      writeFd = -1;
    }
    // Writing and reading share one loop, because a child that fills its output pipe while we only
    // write would leave both sides waiting. The time left is worked out afresh on each pass, so a
    // child that trickles output gains no extra time.
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        timedOut = true;
        break;
      }
      pollfd fds[2] = {{out[0], POLLIN, 0}, {writeFd, POLLOUT, 0}};
      const int ready = poll(fds, writeFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
      if (ready < 0 && errno != EINTR) break;
      if (writeFd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
        const ssize_t n = WriteNoSignal(writeFd, journal.data() + written, journal.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        // A broken pipe counts as fully written: the input is closed, and whatever the child
        // answered is still read.
        if (n < 0 && errno != EAGAIN && errno != EINTR) written = journal.size();
        if (written >= journal.size()) {
          close(writeFd);
          writeFd = -1;
        }
      }
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        // End of file is the normal way out of the loop.
        if (n <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
        if (answer.size() > MaxAnswerBytes) {
          tooLong = true;
          break;
        }
      }
    }
    if (writeFd >= 0) close(writeFd);
    close(out[0]);
    if (timedOut || tooLong) kill(pid, SIGKILL);
    int status = 0;
    // The child is reaped on each path that spawned it, or it would stay behind as a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ReplayAnswer a;
    // SIGXCPU is the CPU limit at work, so it is reported as a timeout and not as a crash.
    if (timedOut || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
      a.kind = ReplayAnswer::Kind::Timeout;
      a.error = "replay_timeout";
      a.message = "the run took longer than " + std::to_string(limit.count()) + " ms to replay";
    } else if (tooLong) {
      a = Failure("the replayer's answer was too long");
    } else if (WIFSIGNALED(status)) {
      a = Failure("the replayer stopped on signal " + std::to_string(WTERMSIG(status)));
    } else {
      a = ParseAnswer(answer);
    }
    a.seconds = seconds;
    return a;
  };
}

ReplayPool::ReplayPool(ReplayFunction replay, int workers, size_t maxQueued)
    : replay_(std::move(replay)), maxQueued_(maxQueued) {
  for (int i = 0; i < std::max(1, workers); ++i) workers_.emplace_back([this] { Work(); });
}

// Workers finish the replay they are in but take no further job. After the joins nothing else runs
// `Work`, and the jobs left over get an answer so that their waiting futures do not end in a
// broken promise.
ReplayPool::~ReplayPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
  for (auto& job : queue_) {
    ReplayAnswer a = Failure("the server is stopping");
    job.done.set_value(a);
  }
}

std::future<ReplayAnswer> ReplayPool::Submit(std::string journal) {
  std::promise<ReplayAnswer> promise;
  auto future = promise.get_future();
  {
    std::lock_guard lock(mutex_);
    // A stopping pool also answers Busy, through a future that is ready at once.
    if (queue_.size() >= maxQueued_ || stopping_) {
      ReplayAnswer busy;
      busy.kind = ReplayAnswer::Kind::Busy;
      busy.error = "busy";
      busy.message = "too many runs are waiting for their replay; try again later";
      promise.set_value(busy);
      return future;
    }
    queue_.push_back({std::move(journal), std::move(promise)});
  }
  wake_.notify_one();
  return future;
}

size_t ReplayPool::Queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void ReplayPool::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // Stopping wins over a queue with jobs in it; the destructor answers those.
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // An exception leaving a thread would end the process, so it becomes a Failed answer for this
    // job alone.
    try {
      job.done.set_value(replay_(job.journal));
    } catch (const std::exception& e) {
      job.done.set_value(Failure(e.what()));
    }
  }
}

}  // namespace server
