// Play time for the rate-us popup, its stored text form, and the popup's three buttons.
#include "services/game_time_controller.h"

#include <gtest/gtest.h>

#include "engine/context.h"
#include "services/game_settings.h"
#include "services/rate_us_popup_logic.h"

namespace Assets::Scripts {
namespace {

// Checks the text form in which play time is stored, then the rate-us rules built on it. The popup
// tests share a fixture whose Restart() drops the cached values but keeps the store, which
// separates what was saved from what was only remembered. Play time moves only through
// TimeSpentInGame, so no test waits for a clock.
TEST(TimeSpanText, ConstantFormRoundTrips) {
  struct Case {
    TimeSpan span;
    const char* text;
  };
  // A tick is 100 ns, so -15,000,000 ticks are -1.5 s. The days appear only when there are some,
  // and a fraction is written with all seven digits.
  const Case cases[] = {
      {TimeSpan::Zero(), "00:00:00"},
      {TimeSpan::FromSeconds(15 * 60 + 30), "00:15:30"},
      {TimeSpan::FromDays(1) + TimeSpan::FromSeconds(2 * 3600 + 3 * 60 + 4), "1.02:03:04"},
      {TimeSpan::FromTicks(-15'000'000), "-00:00:01.5000000"},
      {TimeSpan::FromTicks(1), "00:00:00.0000001"},
      {TimeSpan::FromDays(300), "300.00:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.span.ToConstantText(), c.text);
    TimeSpan back;
    ASSERT_TRUE(TimeSpan::TryParseConstant(c.text, back)) << c.text;
    EXPECT_EQ(back, c.span) << c.text;
  }
  // Each text breaks the form in some way: one-digit hours, 60 minutes, 24 hours without a day
  // part, a fraction shorter than seven digits, a trailing space, a doubled sign.
  for (const char* bad : {"", "15:30", "0:15:30", "00:60:00", "24:00:00", "00:00:00.5", "00:00:00.", "abc", "1.2:03:04",
                          "00:00:00 ", "--00:00:01"}) {
    // Seven seconds serve as a marker: a failed parse must leave the output as it was.
    TimeSpan t = TimeSpan::FromSeconds(7);
    EXPECT_FALSE(TimeSpan::TryParseConstant(bad, t)) << bad;
    EXPECT_EQ(t, TimeSpan::FromSeconds(7)) << bad;
  }
}

struct RateUsTest : ::testing::Test {
  engine::ScopedTestContext ctx;
  void Restart() { ctx->ResetState<GameTimeController::ClassState>(); }
  engine::RecordingPlatform& Platform() { return static_cast<engine::RecordingPlatform&>(*ctx->services.platform); }
};

TEST_F(RateUsTest, MoreThan15MinutesOfPlayAreNeeded) {
  EXPECT_FALSE(GameTimeController::CanShowRateUsScreen());
  // Exactly the limit, which must not be enough; the single tick added below tips it over.
  GameTimeController::TimeSpentInGame(TimeSpan::FromMinutes(int64_t{15}));
  EXPECT_FALSE(GameTimeController::CanShowRateUsScreen());
  EXPECT_EQ(ctx->store->GetString(GameTimeController::_inGameSinceLastRateUsPopupKey), "00:15:00");
  GameTimeController::TimeSpentInGame(TimeSpan::FromTicks(1));
  EXPECT_TRUE(GameTimeController::CanShowRateUsScreen());
}

TEST_F(RateUsTest, PlayTimeAddsUpAcrossARestart) {
  GameTimeController::TimeSpentInGame(TimeSpan::FromMinutes(int64_t{10}));
  Restart();
  EXPECT_EQ(GameTimeController::InGameSinceLastRateUsPopup(), TimeSpan::FromMinutes(int64_t{10}));
  EXPECT_FALSE(GameTimeController::CanShowRateUsScreen());
  // 10 + 6 = 16 minutes. Neither part passes 15 alone, so the popup is due only if the first ten
  // survived the restart.
  GameTimeController::TimeSpentInGame(TimeSpan::FromMinutes(int64_t{6}));
  EXPECT_TRUE(GameTimeController::CanShowRateUsScreen());
}

TEST_F(RateUsTest, LaterWaitsAnother15MinutesRateAndNeverStopItForGood) {
  int continued = 0;
  RateUsPopupLogic popup;
  popup.ContinueWith([&] { ++continued; });

  GameTimeController::TimeSpentInGame(TimeSpan::FromMinutes(int64_t{20}));
  ASSERT_TRUE(GameTimeController::CanShowRateUsScreen());
  // Showing the popup is what resets the play time; Later() only runs the continuation.
  GameTimeController::OnRateUsPopupShown();
  popup.Later();
  EXPECT_EQ(continued, 1);
  EXPECT_FALSE(GameTimeController::CanShowRateUsScreen());
  EXPECT_EQ(ctx->store->GetString(GameTimeController::_inGameSinceLastRateUsPopupKey), "00:00:00");
  GameTimeController::TimeSpentInGame(TimeSpan::FromMinutes(int64_t{16}));
  EXPECT_TRUE(GameTimeController::CanShowRateUsScreen());

  popup.RateUs();
  // The continuation stays set after a click, so a second button on the same popup runs it again.
  EXPECT_EQ(continued, 2);
  EXPECT_EQ(Platform().opened, (std::vector<std::string>{GameSettings::Current().StorePageUrl()}));
  EXPECT_FALSE(GameTimeController::CanShowRateUsScreen());
  EXPECT_EQ(ctx->store->GetInt(GameTimeController::_canRateKey, 1), 0);
  Restart();
  // An hour is far beyond the limit, so only the stored flag can hold the popup back here.
  GameTimeController::TimeSpentInGame(TimeSpan::FromMinutes(int64_t{60}));
  EXPECT_FALSE(GameTimeController::CanShowRateUsScreen());
}

TEST_F(RateUsTest, NeverStopsItWithoutOpeningTheStore) {
  RateUsPopupLogic popup;
  bool continued = false;
  popup._continueWith = [&] { continued = true; };
  popup.Never();
  EXPECT_TRUE(continued);
  EXPECT_TRUE(Platform().opened.empty());
  GameTimeController::TimeSpentInGame(TimeSpan::FromMinutes(int64_t{60}));
  EXPECT_FALSE(GameTimeController::CanShowRateUsScreen());
}

TEST_F(RateUsTest, UnreadableStoredPlayTimeStartsFromZero) {
  engine::ExpectLoggedErrors("Stored play time");
  // Has to be stored before the first GameTimeController call, because the play time is read only
  // when ClassState is built.
  ctx->store->SetString(GameTimeController::_inGameSinceLastRateUsPopupKey, "fifteen minutes");
  EXPECT_EQ(GameTimeController::InGameSinceLastRateUsPopup(), TimeSpan::Zero());
  EXPECT_TRUE(ctx->log.Contains("is not a time span"));
}

}  // namespace
}  // namespace Assets::Scripts
