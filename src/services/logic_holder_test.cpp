// The main screen: start-up reports, game-services sign-in, double back key, navigation.
#include "services/logic_holder.h"

#include <gtest/gtest.h>

#include "engine/context.h"
#include "engine/engine.h"

namespace {

// Runs the main screen's script in a test context and checks its start-up reports, sign-in, back
// key and buttons. Open() loads the screen and runs one frame, so Start() has happened before a
// test looks at anything. Results are then read from the recording analytics, the platform, the
// current scene's name and this fake sign-in service, which answers at once with a preset result
// and counts how often it was asked.
class CountingGameServices final : public engine::GameServices {
 public:
  void Authenticate(std::function<void(bool)> done) override {
    ++asked;
    // Set before the callback runs, so that code called from it already sees the new state.
    signedIn = answer;
    if (done) done(answer);
  }
  bool Authenticated() const override { return signedIn; }
  std::string LocalUserName() const override { return ""; }
  void ReportScore(long long, const std::string&, std::function<void(bool)>) override {}
  void LoadScores(const std::string&, std::function<void(std::vector<engine::LeaderboardScore>)>) override {}
  int asked = 0;
  // The result of the next sign-in; while it is false, each visit of the screen has a reason to
  // ask again.
  bool answer = false;
  bool signedIn = false;
};

struct LogicHolderTest : ::testing::Test {
  engine::ScopedTestContext ctx;
  CountingGameServices* services = nullptr;
  void SetUp() override {
    auto gs = std::make_unique<CountingGameServices>();
    // Taken before the move, which leaves gs empty. The context owns the object from then on and
    // this pointer only looks at it.
    services = gs.get();
    ctx->services.gameServices = std::move(gs);
    ctx->scenes.Register("main_screen", [](engine::Scene& s) { s.CreateObject("Logic")->AddComponent<LogicHolder>(); });
    ctx->scenes.Register("settings", [](engine::Scene&) {});
    // The level map's scene is left out on purpose, so ChooseLevel() goes straight to play until a
    // test registers it.
    ctx->scenes.Register("main", [](engine::Scene&) {});
  }
  // The returned script belongs to the scene just loaded; after another scene change a test must
  // call Open() again for a new one.
  LogicHolder* Open() {
    ctx->scenes.LoadSceneNow("main_screen");
    engine::Engine::RunFrame();
    return ctx->scenes.Current()->Find("Logic")->GetComponent<LogicHolder>();
  }
  // A record that carries values gets "+values" on its name, so a match with the bare name also
  // proves that none were sent.
  std::vector<std::string> Sent() {
    std::vector<std::string> names;
    for (const auto& r : static_cast<engine::RecordingAnalytics&>(*ctx->services.analytics).records)
      names.push_back(r.name + (r.values.empty() ? "" : "+values"));
    return names;
  }
  bool Quit() const { return ctx->services.platform->QuitRequested(); }
};

TEST_F(LogicHolderTest, FirstOpenOncePerInstallThenSessionsStartOnly) {
  Open();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"FirstOpen", "SessionsStart"}));
  // The default of 9 would show up if the mark had not been written.
  EXPECT_EQ(ctx.store().GetInt("firstAppOpenKey", 9), 0);
  engine::Engine::RunFrames(3);  // the report is a start hook: once per screen
  Open();
  Open();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"FirstOpen", "SessionsStart", "SessionsStart", "SessionsStart"}));
}

TEST_F(LogicHolderTest, StoredFirstOpenMarkDecides) {
  // Only a value above 0 means a first opening: 2 gives both events, 0 and -4 give SessionsStart
  // alone.
  for (int stored : {0, -4, 2}) {
    SCOPED_TRACE(stored);
    // A context for each value, so neither records nor marks carry over from the one before.
    engine::ScopedTestContext fresh;
    fresh->scenes.Register("main_screen", [](engine::Scene& s) { s.CreateObject("Logic")->AddComponent<LogicHolder>(); });
    fresh.store().SetInt("firstAppOpenKey", stored);
    fresh->scenes.LoadSceneNow("main_screen");
    engine::Engine::RunFrame();
    const auto& r = static_cast<engine::RecordingAnalytics&>(*fresh->services.analytics).records;
    ASSERT_EQ(r.size(), stored > 0 ? 2u : 1u);
    EXPECT_EQ(r.back().name, "SessionsStart");
  }
}

TEST_F(LogicHolderTest, SignInIsAskedOnEveryVisitUntilItSucceeds) {
  Open();
  Open();
  EXPECT_EQ(services->asked, 2);
  services->answer = true;
  Open();
  Open();
  // Two refused visits and the successful third make three; the fourth finds the player signed in
  // and does not ask.
  EXPECT_EQ(services->asked, 3);
}

TEST_F(LogicHolderTest, DoubleBackKeyWithinHalfASecondQuits) {
  struct Case {
    int gapFrames;
    bool quits;
  };
  // 30 frames are exactly 0.5 s: not within the window.
  for (const Case c : {Case{1, true}, Case{29, true}, Case{30, false}, Case{90, false}}) {
    SCOPED_TRACE(c.gapFrames);
    // A new platform for each case, or a quit requested in an earlier one would still be seen.
    ctx->services.platform = std::make_unique<engine::RecordingPlatform>();
    Open();
    engine::Engine::RunFrames(100);
    ctx->input.PressKey(engine::Key::Escape);
    engine::Engine::RunFrame();
    EXPECT_FALSE(Quit());
    // The frame that handles the second press is itself part of the gap, hence one less here. At
    // 60 frames a second, a gap of 29 is about 0.48 s and still inside the window.
    engine::Engine::RunFrames(c.gapFrames - 1);
    ctx->input.PressKey(engine::Key::Escape);
    engine::Engine::RunFrame();
    EXPECT_EQ(Quit(), c.quits);
  }
}

TEST_F(LogicHolderTest, OnePressRightAfterStartDoesNotQuit) {
  Open();
  ctx->input.PressKey(engine::Key::Escape);
  engine::Engine::RunFrame();
  EXPECT_FALSE(Quit());
}

TEST_F(LogicHolderTest, PressesFarApartStartAFreshPair) {
  Open();
  // 40 frames are about 0.67 s, too long for a pair. The late second press must count as the first
  // of a new pair, which the third completes 20 frames, about 0.33 s, later.
  for (int gap : {40, 40, 20}) {  // the third press follows the second within the window
    engine::Engine::RunFrames(gap - 1);
    ctx->input.PressKey(engine::Key::Escape);
    engine::Engine::RunFrame();
  }
  EXPECT_TRUE(Quit());
}

TEST_F(LogicHolderTest, ButtonsLeadToPlayAndSettings) {
  LogicHolder* logic = Open();
  logic->Settings();
  engine::Engine::RunFrame();
  EXPECT_EQ(ctx->scenes.CurrentName(), "settings");

  logic = Open();
  logic->ChooseLevel();  // no level map yet: straight into play
  engine::Engine::RunFrame();
  EXPECT_EQ(ctx->scenes.CurrentName(), "main");

  ctx->scenes.Register("level_simple_select", [](engine::Scene&) {});
  logic = Open();
  logic->ChooseLevel();
  engine::Engine::RunFrame();
  EXPECT_EQ(ctx->scenes.CurrentName(), "level_simple_select");
}

}  // namespace
