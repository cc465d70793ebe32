// Hint fades: their timing, the log line, hints without a text, and missing hints that must not
// stop a step.
#include "tutorial/tutorial_hints.h"

#include <gtest/gtest.h>

#include "engine/context.h"
#include "engine/engine.h"
#include "play/hud.h"

namespace {

using Assets::Scripts::Tutorial::TutorialHints;

// TutorialHints keeps its constructors protected, so the tests need a concrete component to attach
// to an object.
class Hints : public TutorialHints {
 public:
  ENGINE_COMPONENT(Hints)
};

struct HintOps : ::testing::Test {
  // Declared first, so the context exists before SetUp asks it for the current scene and outlives
  // the raw pointers below.
  engine::ScopedTestContext ctx;
  engine::GameObject* host = nullptr;
  Hints* hints = nullptr;
  engine::WorldText* text = nullptr;
  engine::GameObject* plain = nullptr;

  void SetUp() override {
    host = engine::Ctx().scenes.Current()->CreateObject("Tutorial");
    hints = host->AddComponent<Hints>();
    hints->m_tutorialObjectsParent = host->CreateChild("TutorialObjects");
    engine::GameObject* withText = hints->m_tutorialObjectsParent->CreateChild("WithText");
    text = withText->CreateChild("HintText")->AddComponent<engine::WorldText>();
    text->text = "hello";
    withText->SetActive(false);
    plain = hints->m_tutorialObjectsParent->CreateChild("NoText");
    plain->CreateChild("HintText");  // an object without a text on it
    plain->SetActive(false);
  }
  // Must find inactive hints too, since the tests read activeSelf() after a hint has been
  // disabled.
  engine::GameObject* Hint(const char* name) const { return hints->m_tutorialObjectsParent->Find(name); }
  // Runs a sequence through the engine and counts the frames until it has ended.
  int FramesToFinish(engine::Sequence s) {
    bool done = false;
    // The wrapper captures nothing: the sequence and the flag pointer are parameters, which the
    // coroutine keeps in its own frame. Going through Await lets an empty sequence count as one
    // frame.
    auto wrapper = [](engine::Sequence inner, bool* flag) -> engine::Sequence {
      co_await TutorialHints::Await(std::move(inner));
      *flag = true;
    };
    engine::StartSequence(host, wrapper(std::move(s), &done));
    int frames = 0;
    // The cap turns a fade that never ends into a wrong count of 1000 instead of a hang.
    while (!done && frames < 1000) {
      engine::Engine::RunFrame();
      ++frames;
    }
    return frames;
  }
};

TEST_F(HintOps, FadeInTakes51FramesAndFadeOutLogsAndKeepsTheHintUp) {
  EXPECT_EQ(FramesToFinish(hints->FadeInAndEnable("WithText", "HintText")), 51);
  EXPECT_TRUE(Hint("WithText")->activeSelf());
  EXPECT_GE(text->color.a, 1.0f);
  EXPECT_EQ(FramesToFinish(hints->FadeOut("WithText", "HintText")), 51);
  EXPECT_EQ(engine::Ctx().log.Count("Fading out!"), 1u);
  EXPECT_LE(text->color.a, 0.0f);
  EXPECT_TRUE(Hint("WithText")->activeSelf());
  // The hint is still active after the plain FadeOut, so the early exit for hidden hints is not
  // taken. The fade runs its full 51 frames again although the text is already transparent.
  EXPECT_EQ(FramesToFinish(hints->FadeOutAndDisable("WithText", "HintText")), 51);
  EXPECT_FALSE(Hint("WithText")->activeSelf());
  EXPECT_EQ(engine::Ctx().log.Count("Fading out!"), 2u);
}

TEST_F(HintOps, HintWithoutTextShowsAtOnceAndStaysUp) {
  // FadeIn is an ordinary function, so the hint is activated by the call itself, before any frame
  // runs.
  engine::Sequence in = hints->FadeIn("NoText", "HintText");
  EXPECT_FALSE(in.valid());
  EXPECT_TRUE(plain->activeSelf());
  EXPECT_EQ(FramesToFinish(std::move(in)), 1);  // nothing to fade: the step goes on next frame
  // FadeOutAndDisable deactivates only a hint whose text component exists; DisableObject below has
  // no such condition.
  EXPECT_EQ(FramesToFinish(hints->FadeOutAndDisable("NoText", "HintText")), 1);
  EXPECT_TRUE(plain->activeSelf());
  EXPECT_EQ(engine::Ctx().log.Count("Fading out!"), 0u);
  hints->DisableObject("NoText");
  EXPECT_FALSE(plain->activeSelf());
}

TEST_F(HintOps, MissingHintsAreLoggedAndTheStepGoesOn) {
  struct Case {
    const char* child;
    const char* textObject;
    const char* logged;
  };
  // The first case fails looking up the hint, the second looking up the text object inside an
  // existing hint.
  for (const Case k : {Case{"Nope", "HintText", "Hint object not found: Nope"},
                       Case{"WithText", "Missing", "Hint text not found: WithText/Missing"}}) {
    SCOPED_TRACE(k.child);
    engine::Ctx().log.Clear();
    EXPECT_EQ(FramesToFinish(hints->FadeOut(k.child, k.textObject)), 1);
    EXPECT_TRUE(engine::Ctx().log.Contains(k.logged));
    // Cleared so that the next check can only be met by FadeOutAndDisable, which swallows its own
    // first lookup error and relies on the inner FadeOut to log it.
    engine::Ctx().log.Clear();
    EXPECT_EQ(FramesToFinish(hints->FadeOutAndDisable(k.child, k.textObject)), 1);
    EXPECT_TRUE(engine::Ctx().log.Contains(k.logged));
    EXPECT_EQ(FramesToFinish(hints->FadeInAndEnable(k.child, k.textObject)), 1);
  }
  hints->DisableObject("Nope");
  EXPECT_TRUE(engine::Ctx().log.Contains("Hint object not found: Nope"));
}

TEST_F(HintOps, FadeOutStepsEveryHundredthOfASecondAtLeastOncePerFrame) {
  // At 60 frames a second a 0.01 s wait takes one frame: 51 steps, 51 frames, ending below zero.
  text->color.a = 0.3f;
  // The fade restarts from full opacity, not from 0.3: 1 - 51 * 0.02 = -0.02.
  EXPECT_EQ(FramesToFinish(TextFade::FadeOutText(1, text)), 51);
  EXPECT_NEAR(text->color.a, -0.02f, 1e-4f);
  EXPECT_EQ(FramesToFinish(TextFade::FadeInText(2, text)), 25);  // steps of 0.04 reach 1
}

}  // namespace
