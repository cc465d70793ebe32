/*
 * Checks the pool's promises by running small jobs and counting or timing their parts. Each test
 * builds its own pool, so thread counts are fixed and do not depend on the machine's cores.
 * Counters touched by several threads are atomic, and they are read after For returns, when every
 * part has finished.
 */
#include "app/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace app {
namespace {

TEST(Workers, EveryPartRunsOnceInEveryJob) {
  for (int threads : {1, 2, 4}) {
    Workers pool(threads);
    EXPECT_EQ(pool.count(), threads);
    for (int n : {0, 1, 3, 100}) {
      // Repeated rounds reuse the same threads, so a worker that joined an old job again or missed
      // a new one would have a chance to show.
      for (int round = 0; round < 20; ++round) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(n));
        pool.For(n, [&](int i) { runs[static_cast<size_t>(i)].fetch_add(1); });
        for (int i = 0; i < n; ++i) ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << threads << " " << n << " " << i;
      }
    }
  }
}

TEST(Workers, PartsRunAtOnceOnSeveralThreads) {
  Workers pool(2);
  // Each of the two parts waits for the other to start: one thread alone would never finish both.
  std::atomic<int> started{0};
  std::atomic<bool> together{true};
  pool.For(2, [&](int) {
    started.fetch_add(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline turns a failure into a failed check, not a hang: a lone thread gives up here,
    // then runs the second part.
    while (started.load() < 2)
      if (std::chrono::steady_clock::now() > deadline) {
        together = false;
        return;
      }
  });
  EXPECT_TRUE(together.load());
}

TEST(Workers, AForInsideAPartOrWithoutThreadsRunsInline) {
  Workers pool(3);
  std::atomic<int> inner{0};
  pool.For(4, [&](int) {
    const std::thread::id me = std::this_thread::get_id();
    pool.For(5, [&](int) {
      EXPECT_EQ(std::this_thread::get_id(), me);
      inner.fetch_add(1);
    });
  });
  EXPECT_EQ(inner.load(), 20);

  Workers single(1);
  const std::thread::id caller = std::this_thread::get_id();
  // A plain int is enough, because a pool of one runs every part on the caller.
  int ran = 0;
  single.For(8, [&](int) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    ++ran;
  });
  EXPECT_EQ(ran, 8);
}

}  // namespace
}  // namespace app
