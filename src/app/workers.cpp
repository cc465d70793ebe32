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
  Job job;
  job.call = call;
  job.fn = fn;
  job.parts = n;
  std::unique_lock<std::mutex> lock(mutex_);
  if (threads_.empty()) {
    threads_.reserve(static_cast<size_t>(count_ - 1));
    for (int i = 1; i < count_; ++i) threads_.emplace_back([this] { Loop(); });
  }
  job_ = &job;
  ++jobNumber_;
  lock.unlock();
  // Only as many workers as there are parts besides the caller's first: a wake costs more than a
  // small part.
  const int helpers = std::min(count_ - 1, n - 1);
  if (helpers == count_ - 1)
    wake_.notify_all();
  else
    for (int i = 0; i < helpers; ++i) wake_.notify_one();
  Work(job);
  lock.lock();
  // Every part done, and no worker still looking at the job (it lives on this stack).
  done_.wait(lock, [&] { return job.finished.load() == n && job.joined == 0; });
  job_ = nullptr;
  lock.unlock();
  running_.unlock();
#endif
}

// Takes parts of `job` until none is left.
void Workers::Work(Job& job) {
  insidePart = true;
  for (int part; (part = job.next.fetch_add(1)) < job.parts;) {
    job.call(job.fn, part);
    job.finished.fetch_add(1);
  }
  insidePart = false;
}

void Workers::Loop() {
#if !defined(__EMSCRIPTEN__)
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || (job_ && jobNumber_ != seen); });
    if (stop_) return;
    seen = jobNumber_;
    Job& job = *job_;
    ++job.joined;
    lock.unlock();
    Work(job);
    lock.lock();
    if (--job.joined == 0) done_.notify_all();
  }
#endif
}

}  // namespace app
