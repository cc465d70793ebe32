// A small pool of threads that share out the parts of one job (a frame's bands of rows), the
// calling thread taking parts too.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace app {

class Workers {
 public:
  // The pool the game shares: one thread per core this process may run on, at most MaxThreads,
  // the caller counted. Without threads (the browser build) or on one core, everything runs inline.
  static Workers& Shared();
  static constexpr int MaxThreads = 4;

  // `threads` threads run a For, the caller included (1: inline). None is started before the
  // first For that needs it.
  explicit Workers(int threads);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  int count() const { return count_; }

  // Runs fn(0) .. fn(n - 1), on the workers and the calling thread, in no set order; returns once
  // every call has returned. A For inside a For's part, or from a second thread while one runs,
  // runs inline. `fn` must not throw.
  template <class F>
  void For(int n, F&& fn) {
    if (n <= 0) return;
    if (count_ <= 1 || n == 1 || !Enter()) {
      for (int i = 0; i < n; ++i) fn(i);
      return;
    }
    using Fn = std::remove_reference_t<F>;
    Run(n, [](void* f, int i) { (*static_cast<Fn*>(f))(i); }, const_cast<void*>(static_cast<const void*>(&fn)));
  }

 private:
  using Call = void (*)(void*, int);
  // One For's parts, on its caller's stack: taken and counted without the lock, so that the
  // threads of a job with many small parts do not queue on it.
  struct Job {
    Call call = nullptr;
    void* fn = nullptr;
    int parts = 0;
    std::atomic<int> next{0}, finished{0};
    int joined = 0;  // workers taking its parts, under mutex_
  };
  bool Enter();
  void Run(int n, Call call, void* fn);
  static void Work(Job& job);
  void Loop();

  int count_ = 1;
  std::mutex running_;  // held by the thread whose For is running
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  // The job in hand and its number, under mutex_; a worker joins it at most once.
  Job* job_ = nullptr;
  uint64_t jobNumber_ = 0;
  bool stop_ = false;
};

}  // namespace app
