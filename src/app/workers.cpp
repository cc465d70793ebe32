// The shared pool of worker threads.
#include "app/workers.h"

#include <algorithm>

#if defined(__linux__)
#include <sched.h>
#endif

namespace app {

namespace {

// Set while a thread runs a part, so that a For inside it runs inline instead of waiting on
// workers that may all be busy with the outer one.
thread_local bool insidePart = false;

int UsableCores() {
#if defined(__EMSCRIPTEN__)
  return 1;
#else
#if defined(__linux__)
  // The cores this process may run on (taskset), not every core of the machine.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
#endif
}

}  // namespace

Workers& Workers::Shared() {
  static Workers shared(std::min(UsableCores(), MaxThreads));
  return shared;
}

Workers::Workers(int threads) {
#if defined(__EMSCRIPTEN__)
  (void)threads;
  count_ = 1;
#else
  count_ = std::clamp(threads, 1, 64);
#endif
}

Workers::~Workers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool Workers::Enter() { return !insidePart && running_.try_lock(); }

void Workers::Run(int n, Call call, void* fn) {
#if defined(__EMSCRIPTEN__)
  // Never reached: a pool without threads runs every For inline.
  for (int i = 0; i < n; ++i) call(fn, i);
  running_.unlock();
#else
  std::unique_lock<std::mutex> lock(mutex_);
  if (threads_.empty()) {
    threads_.reserve(static_cast<size_t>(count_ - 1));
    for (int i = 1; i < count_; ++i) threads_.emplace_back([this] { Loop(); });
  }
  ++job_;
  call_ = call;
  fn_ = fn;
  parts_ = n;
  next_ = 0;
  finished_ = 0;
  const uint64_t job = job_;
  lock.unlock();
  wake_.notify_all();
  Work(job);
  lock.lock();
  done_.wait(lock, [&] { return finished_ == parts_; });
  call_ = nullptr;
  fn_ = nullptr;
  lock.unlock();
  running_.unlock();
#endif
}

// Takes parts of `job` until none is left (a worker that wakes late may find a later job).
void Workers::Work(uint64_t job) {
  insidePart = true;
  std::unique_lock<std::mutex> lock(mutex_);
  while (job_ == job && next_ < parts_) {
    const int part = next_++;
    const Call call = call_;
    void* fn = fn_;
    lock.unlock();
    call(fn, part);
    lock.lock();
    if (++finished_ == parts_) done_.notify_all();
  }
  insidePart = false;
}

void Workers::Loop() {
#if !defined(__EMSCRIPTEN__)
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || (job_ != seen && next_ < parts_); });
    if (stop_) return;
    seen = job_;
    lock.unlock();
    Work(seen);
    lock.lock();
  }
#endif
}

}  // namespace app
