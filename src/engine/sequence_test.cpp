// Sequences: the first part runs at once, waits follow the frame clock, nesting, and stopping
// with the host.
#include "engine/sequence.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/context.h"
#include "engine/engine.h"

namespace engine {
namespace {

// Checks when sequences run by comparing a trace of labels and frame numbers. Tests start
// coroutines on the host, advance frames through Engine and compare the marks, such as "start@0".
// The context member must stay first, because members are initialised in order and the host is
// created through Ctx().
struct SequenceTest : ::testing::Test {
  ScopedTestContext ctx;
  GameObject* host = Ctx().scenes.Current()->CreateObject("host");
  std::vector<std::string> trace;
  void Mark(std::string what) { trace.push_back(what + "@" + std::to_string(Ctx().clock.Frame())); }
};

TEST_F(SequenceTest, FirstPartRunsAtOnceAndWaitsCountFrames) {
  // The lambda needs a name: its coroutine reads captures through the closure object, which must
  // outlive every suspension.
  auto seq = [this]() -> Sequence {
    Mark("start");
    co_await NextFrame();
    Mark("next");
    co_await WaitSeconds(0.5);
    Mark("half");
    co_await WaitSeconds(0.6);
    Mark("end");
  };
  auto h = StartSequence(host, seq());
  EXPECT_EQ(trace, std::vector<std::string>{"start@0"});
  Engine::RunFrames(100);
  // 0.5 s is 30 frames, 0.6 s is 36 frames, each counted from the frame that waited.
  EXPECT_EQ(trace, (std::vector<std::string>{"start@0", "next@1", "half@31", "end@67"}));
  EXPECT_TRUE(h.Done());
}

TEST_F(SequenceTest, NestedSequenceRunsAtOnceAndParentContinuesWhenItEnds) {
  auto child = [this](int n) -> Sequence {
    Mark("child" + std::to_string(n));
    co_await WaitSeconds(0.1);
    Mark("child-end" + std::to_string(n));
  };
  auto parent = [this, child]() -> Sequence {
    Mark("parent");
    co_await child(1);
    Mark("between");
    co_await child(2);
    Mark("parent-end");
  };
  StartSequence(host, parent());
  EXPECT_EQ(trace, (std::vector<std::string>{"parent@0", "child1@0"}));
  Engine::RunFrames(20);
  // A wait of 0.1 s is 6 frames. At frame 6 one resume ends the first child, continues the parent
  // and starts the second child, which ends at 6 + 6 = 12.
  EXPECT_EQ(trace, (std::vector<std::string>{"parent@0", "child1@0", "child-end1@6", "between@6", "child2@6",
                                             "child-end2@12", "parent-end@12"}));
}

TEST_F(SequenceTest, SynchronousChildDoesNotSuspendParent) {
  auto child = [this]() -> Sequence {
    Mark("child");
    co_return;
  };
  auto parent = [this, child]() -> Sequence {
    co_await child();
    Mark("after");
  };
  auto h = StartSequence(host, parent());
  // A child that never waits hands control back through its final suspension, so both marks land
  // inside StartSequence and no frame is needed.
  EXPECT_EQ(trace, (std::vector<std::string>{"child@0", "after@0"}));
  EXPECT_TRUE(h.Done());
}

TEST_F(SequenceTest, WaitUntilChecksEveryFrameAndPassesAtOnceWhenTrue) {
  bool flag = false;
  auto seq = [&]() -> Sequence {
    co_await WaitUntil([] { return true; });
    Mark("immediate");
    co_await WaitUntil([&] { return flag; });
    Mark("flag");
  };
  StartSequence(host, seq());
  Engine::RunFrames(5);
  EXPECT_EQ(trace, std::vector<std::string>{"immediate@0"});
  flag = true;
  Engine::RunFrame();
  // Five frames passed with the flag false, so the sixth is the first to see it true.
  EXPECT_EQ(trace.back(), "flag@6");
}

TEST_F(SequenceTest, StopsWithItsHostDestroyedOrDeactivated) {
  // The tag is taken by value so that the coroutine frame keeps its own copy across waits.
  auto forever = [this](std::string tag) -> Sequence {
    for (;;) {
      co_await NextFrame();
      Mark(tag);
    }
  };
  GameObject* other = Ctx().scenes.Current()->CreateObject("other");
  auto a = StartSequence(host, forever("a"));
  auto b = StartSequence(other, forever("b"));
  Engine::RunFrame();
  Destroy(host);
  // Deactivation ends the sequence for good: its entry is dropped, so activating the object again
  // would not continue it.
  other->SetActive(false);
  Engine::RunFrames(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"a@1", "b@1"}));
  EXPECT_TRUE(a.Done());
  EXPECT_TRUE(b.Done());
  EXPECT_EQ(Ctx().sequences.Count(), 0u);
}

TEST_F(SequenceTest, TwoSequencesSideBySideBothComplete) {
  auto wait = [this](std::string tag, double s) -> Sequence {
    co_await WaitSeconds(s);
    Mark(tag);
  };
  auto a = StartSequence(host, wait("a", 0.2));
  auto b = StartSequence(host, wait("b", 0.2));
  Engine::RunFrames(15);
  // Each wait lives in its own promise, so both end at frame 12, in start order.
  EXPECT_EQ(trace, (std::vector<std::string>{"a@12", "b@12"}));
}

TEST_F(SequenceTest, ErrorInsideASequenceIsLoggedAndStopsIt) {
  ExpectLoggedErrors("Sequence stopped by an error: boom");
  auto bad = []() -> Sequence {
    // Waiting first makes the throw happen in a later Step instead of inside StartSequence. The
    // promise stores the exception and Finish logs it.
    co_await NextFrame();
    throw std::runtime_error("boom");
  };
  auto h = StartSequence(host, bad());
  Engine::RunFrames(2);
  EXPECT_TRUE(h.Done());
  EXPECT_TRUE(Ctx().log.Contains("boom"));
}

TEST_F(SequenceTest, HandleCanBeAwaitedAndStopped) {
  // Ten seconds is far longer than the four frames run here, so just Stop can release the waiter.
  auto slow = []() -> Sequence { co_await WaitSeconds(10); };
  auto started = StartSequence(host, slow());
  auto waiter = [&]() -> Sequence {
    co_await started.Finished();
    Mark("released");
  };
  StartSequence(host, waiter());
  Engine::RunFrames(3);
  EXPECT_TRUE(trace.empty());
  started.Stop();
  Engine::RunFrame();
  // Stop clears the running flag at once, and the waiter's condition sees that on the next frame,
  // 3 + 1 = 4.
  EXPECT_EQ(trace, std::vector<std::string>{"released@4"});
}

}  // namespace
}  // namespace engine
