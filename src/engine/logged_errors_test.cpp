// The test context's count of error lines: the frame loop and the sequences log an exception and
// go on, so an error nobody declared fails the test that caused it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/context.h"
#include "engine/engine.h"

namespace engine {
namespace {

// Provokes errors through a component that throws in every update and a sequence that throws after
// a wait, then checks how the test context judges them. Cases that should fail run inside
// EXPECT_NONFATAL_FAILURE, which catches the failure and matches its text; the others pass by
// causing none.
struct Thrower : Component {
  ENGINE_COMPONENT(Thrower)
  void Update() override { throw std::runtime_error("the ring has no radius"); }
};

Sequence ThrowLater() {
  // Waiting first makes the error come from a resumed sequence rather than from its start.
  co_await NextFrame();
  throw std::runtime_error("the shape fell through");
}

// Needs a live test context. One thrower gives one error line per frame.
void ThrowEveryFrame(int frames) {
  Ctx().scenes.Current()->CreateObject("Thrower")->AddComponent<Thrower>();
  Engine::RunFrames(frames);
}

TEST(LoggedErrors, AnUndeclaredErrorFromTheFrameLoopFailsTheTestNamingIt) {
  // The context lives and dies inside the statement, so its closing report falls within the
  // macro's capture.
  EXPECT_NONFATAL_FAILURE(
      {
        ScopedTestContext ctx;
        ThrowEveryFrame(3);
      },
      "(3x): Update failed on Thrower: the ring has no radius");
}

TEST(LoggedErrors, AnUndeclaredErrorFromASequenceFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScopedTestContext ctx;
        StartSequence(Ctx().scenes.Current()->CreateObject("host"), ThrowLater());
        Engine::RunFrames(3);
      },
      "Sequence stopped by an error: the shape fell through");
}

TEST(LoggedErrors, DeclaredErrorsPassAndTheGameGoesOn) {
  ScopedTestContext ctx;
  ExpectLoggedErrors("the ring has no radius");
  ThrowEveryFrame(3);
  EXPECT_EQ(Ctx().log.Count("the ring has no radius"), 3u) << "the frame loop carries on after the error";
}

TEST(LoggedErrors, ADeclaredErrorThatNeverCameFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScopedTestContext ctx;
        ExpectLoggedErrors("No spawner");
      },
      "declared error never logged: No spawner");
}

TEST(LoggedErrors, InfoLinesAreNotErrors) {
  ScopedTestContext ctx;
  Ctx().log.Info("a quiet remark");
}

}  // namespace
}  // namespace engine
