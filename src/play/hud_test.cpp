// The countdown and the text fades.
#include "play/hud.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/context.h"
#include "engine/engine.h"
#include "presentation/time_counter_logic.h"

namespace {

struct PopupFixture : ::testing::Test {
  engine::ScopedTestContext ctx;
  engine::GameObject* popup = ctx->scenes.Current()->CreateObject("TimeCounterPopup");
  engine::UiText* text = popup->CreateChild("PopupElements")->CreateChild("TimeLeft")->AddComponent<engine::UiText>();
  TimeCounterLogic* counter = popup->AddComponent<TimeCounterLogic>();
};

TEST_F(PopupFixture, CountdownShowsEachSecondThenContinues) {
  int continued = 0;
  std::string shownWhenContinued;
  counter->StartTimeCountDown(3, [&] {
    ++continued;
    shownWhenContinued = text->text;
  });
  EXPECT_EQ(text->text, "3");
  engine::Engine::RunFrames(60);
  EXPECT_EQ(text->text, "2");
  engine::Engine::RunFrames(60);
  EXPECT_EQ(text->text, "1");
  EXPECT_EQ(continued, 0);
  engine::Engine::RunFrames(59);
  EXPECT_EQ(continued, 0) << "not before the third second is over";
  engine::Engine::RunFrame();
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(shownWhenContinued, "1");
  engine::Engine::RunFrames(120);
  EXPECT_EQ(continued, 1);
}

TEST_F(PopupFixture, CountdownOfOneAndRefusedCounts) {
  int continued = 0;
  counter->StartTimeCountDown(1, [&] { ++continued; });
  EXPECT_EQ(text->text, "1");
  engine::Engine::RunFrames(59);
  EXPECT_EQ(continued, 0);
  engine::Engine::RunFrame();
  EXPECT_EQ(continued, 1);
  for (int bad : {0, -3}) {
    text->text = "x";
    try {
      counter->StartTimeCountDown(bad, [&] { ++continued; });
      ADD_FAILURE() << bad;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "secondsToCount should be greater than zero!");
    }
    EXPECT_EQ(text->text, "x");
  }
  engine::Engine::RunFrames(120);
  EXPECT_EQ(continued, 1);
}

TEST_F(PopupFixture, FadesStepFiftyOneTimesAndOvershootALittle) {
  text->color = engine::Color::Hex(0x336699);
  int frames = 0;
  auto h = engine::StartSequence(popup, TextFade::FadeInText(1, text));
  EXPECT_EQ(text->color.a, 0.02f) << "the first step runs at once";
  while (h.Running()) {
    engine::Engine::RunFrame();
    ++frames;
  }
  EXPECT_EQ(frames, 51);  // 51 steps, the first before any frame; the last frame sees alpha over 1
  EXPECT_NEAR(text->color.a, 1.02f, 1e-4);
  EXPECT_FLOAT_EQ(text->color.r, 0x33 / 255.0f);

  engine::WorldText world;
  world.color = engine::Color::White();
  const double start = ctx->clock.Time();
  h = engine::StartSequence(popup, TextFade::FadeOutText(1, &world));
  while (h.Running()) engine::Engine::RunFrame();
  EXPECT_NEAR(world.color.a, -0.02f, 1e-4);
  // One step per 0.01 s, and a frame is longer than that: one step a frame.
  EXPECT_NEAR(ctx->clock.Time() - start, 51.0 / 60, 1e-6);
}

TEST_F(PopupFixture, ANewFadeOnATextTakesOverFromTheRunningOne) {
  // A fade-out started half-way through a fade-in: the fade-in ends on the next frame without
  // touching the colour again, and whoever waited on it goes on; the fade-out runs its course.
  bool fadeInWaiterWentOn = false;
  auto waitIn = [](engine::UiText* t, bool* wentOn) -> engine::Sequence {
    co_await TextFade::FadeInText(1, t);
    *wentOn = true;
  };
  auto in = engine::StartSequence(popup, waitIn(text, &fadeInWaiterWentOn));
  for (int i = 0; i < 20; ++i) engine::Engine::RunFrame();
  ASSERT_TRUE(in.Running());
  auto out = engine::StartSequence(popup, TextFade::FadeOutText(1, text));
  engine::Engine::RunFrame();
  EXPECT_FALSE(in.Running());
  EXPECT_TRUE(fadeInWaiterWentOn);
  int frames = 1;
  while (out.Running() && frames < 200) {
    engine::Engine::RunFrame();
    ++frames;
  }
  EXPECT_FALSE(out.Running());
  EXPECT_LE(text->color.a, 0.0f);
  EXPECT_LT(frames, 60);

  // The same the other way round: a fade-in over a running fade-out.
  out = engine::StartSequence(popup, TextFade::FadeOutText(1, text));
  engine::Engine::RunFrame();
  in = engine::StartSequence(popup, TextFade::FadeInText(1, text));
  engine::Engine::RunFrame();
  EXPECT_FALSE(out.Running());
  while (in.Running()) engine::Engine::RunFrame();
  EXPECT_GE(text->color.a, 1.0f);
}

}  // namespace
