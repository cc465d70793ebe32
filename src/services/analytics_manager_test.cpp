// Analytics: wire names, parameters in order, typed attributes and stored running totals.
#include "services/analytics_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "engine/context.h"
#include "engine/sqlite_store.h"

namespace Assets::Scripts {
namespace {

using AM = AnalyticsManager;
using Records = std::vector<engine::RecordingAnalytics::Record>;

// Drives the static analytics calls inside a test context, then checks what the recording service
// received and what the store holds. Each test gets its own fixture and so its own context, which
// is why record and save counts start from zero. Two tests swap parts of that context: one puts
// SQLite stores in place of the default store, the other removes the analytics service.
struct AnalyticsManagerTest : ::testing::Test {
  engine::ScopedTestContext ctx;
  // The cast is unchecked and the pointer is dereferenced, so this needs the context's recording
  // service to be still in place.
  engine::RecordingAnalytics& sent() { return static_cast<engine::RecordingAnalytics&>(*ctx->services.analytics); }
};

// The expected names are written out by hand and matched by numeric value, so a changed spelling
// or a shifted table entry fails here. The loops run over these lists, so a new member is covered
// only once its name is added.
TEST_F(AnalyticsManagerTest, WireNamesAreTheMembersNames) {
  const std::vector<std::string> events = {"TutorialComplete", "TutorialStart",   "LevelStart",     "LevelComplete",
                                           "LevelFail",        "BombClicked",     "ElementRotated", "EnergyClicked",
                                           "LevelStartEnergyFailed", "PurchaseByFree", "FirstOpen", "SessionsStart",
                                           "AdStart",          "AdComplete",      "AdSuspend",      "AdFail",
                                           "CircleCleaned"};
  for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(AM::Name(static_cast<AM::EventTypes>(i)), events[i]);
  const std::vector<std::string> params = {"LevelId", "ShapeType", "PurchaseType", "TutorialType", "ItemType",
                                           "Action",  "Error",     "Source",       "CircleSize"};
  for (size_t i = 0; i < params.size(); ++i) EXPECT_EQ(AM::Name(static_cast<AM::ParameterType>(i)), params[i]);
  const std::vector<std::string> props = {"LastOpenedLvl", "PlayedTimes", "Sound", "Music"};
  for (size_t i = 0; i < props.size(); ++i) EXPECT_EQ(AM::Name(static_cast<AM::UserProperties>(i)), props[i]);
}

TEST_F(AnalyticsManagerTest, EventsCarryTheirParametersByName) {
  AM::ReportEvent(AM::EventTypes::EnergyClicked);
  AM::ReportEvent(AM::EventTypes::AdFail, {{AM::ParameterType::Error, "Ad not ready"}, {AM::ParameterType::Source, "bomb"}});
  // ShapeType is given first but LevelId is expected first, because the parameter map sorts by
  // enum value: LevelId is 0 and ShapeType is 1.
  AM::ReportEvent(AM::EventTypes::ElementRotated,
                  {{AM::ParameterType::ShapeType, "Hexa3"}, {AM::ParameterType::LevelId, "12"}});
  const auto& r = sent().records;
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].name, "EnergyClicked");
  EXPECT_TRUE(r[0].values.empty());
  // An unset property is what tells an event's record from an attribute's.
  EXPECT_FALSE(r[0].property.has_value());
  EXPECT_EQ(r[1].name, "AdFail");
  using V = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(r[1].values, (V{{"Error", "Ad not ready"}, {"Source", "bomb"}}));
  EXPECT_EQ(r[2].values, (V{{"LevelId", "12"}, {"ShapeType", "Hexa3"}}));
}

TEST_F(AnalyticsManagerTest, AttributesKeepTheirKind) {
  // The same attribute is sent as text and then as a number; the two records must stay distinct,
  // "6" against 6.0.
  AM::SetUserPropertyString(AM::UserProperties::LastOpenedLvl, "6");
  AM::SetUserPropertyInt(AM::UserProperties::LastOpenedLvl, 6);
  AM::SetUserPropertyBool(AM::UserProperties::Sound, false);
  const auto& r = sent().records;
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].name, "LastOpenedLvl");
  EXPECT_EQ(r[0].property, engine::AnalyticsValue(std::string("6")));
  // Ints are widened to double before sending, hence 6.0 here.
  EXPECT_EQ(r[1].property, engine::AnalyticsValue(6.0));
  EXPECT_EQ(r[2].name, "Sound");
  EXPECT_EQ(r[2].property, engine::AnalyticsValue(false));
  EXPECT_EQ(ctx.store().saves, 0);  // plain attributes store nothing
}

TEST_F(AnalyticsManagerTest, CountedPropertyStoresAndSendsItsTotal) {
  AM::IncreaseUserProperty(AM::UserProperties::PlayedTimes, 1);
  EXPECT_EQ(ctx.store().GetInt("ProfilePlayedTimes"), 1);
  AM::IncreaseUserProperty(AM::UserProperties::PlayedTimes, 1);
  EXPECT_EQ(ctx.store().GetInt("ProfilePlayedTimes"), 2);
  // A missing total counts as 0 and a delta may be negative, so this stores 0 - 3 = -3 under a key
  // of its own.
  AM::IncreaseUserProperty(AM::UserProperties::Music, -3);
  EXPECT_EQ(ctx.store().GetInt("ProfileMusic"), -3);
  // One save for each of the three calls.
  EXPECT_EQ(ctx.store().saves, 3);
  const auto& r = sent().records;
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].name, "PlayedTimes");
  EXPECT_EQ(r[0].property, engine::AnalyticsValue(1.0));
  EXPECT_EQ(r[1].property, engine::AnalyticsValue(2.0));
  EXPECT_EQ(r[2].name, "Music");
  EXPECT_EQ(r[2].property, engine::AnalyticsValue(-3.0));
}

TEST_F(AnalyticsManagerTest, OddStoredTotalsDoNotBreakCounting) {
  ctx.store().SetString("ProfilePlayedTimes", "lots");  // wrong type: counts from 0
  AM::IncreaseUserProperty(AM::UserProperties::PlayedTimes, 2);
  EXPECT_EQ(ctx.store().GetInt("ProfilePlayedTimes"), 2);
  ctx.store().SetInt("ProfilePlayedTimes", INT_MAX);
  // The sum is 2147483648 in the wider type, one past the int range, and is clamped back to
  // INT_MAX instead of wrapping to a negative total.
  AM::IncreaseUserProperty(AM::UserProperties::PlayedTimes, 1);
  EXPECT_EQ(ctx.store().GetInt("ProfilePlayedTimes"), INT_MAX);
}

TEST_F(AnalyticsManagerTest, TotalsSurviveAReopenOfTheDatabase) {
  engine::ExpectLoggedErrors("another running copy of the game uses");
  namespace fs = std::filesystem;
  // mkdtemp replaces the X's in place, so this must be a writable array; afterwards it holds the
  // real directory name used for the file and the cleanup.
  char tmpl[] = "/tmp/corefall-profile-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path file = fs::path(tmpl) / engine::SqliteStore::FileName;
  // Counting looks up the context's store on each call, so replacing it here is enough to redirect
  // the totals to the database.
  ctx->store = std::make_unique<engine::SqliteStore>(file.string());
  AM::IncreaseUserProperty(AM::UserProperties::PlayedTimes, 1);
  AM::IncreaseUserProperty(AM::UserProperties::PlayedTimes, 1);
  // The new store is built before the assignment destroys the old one, so both have the file open
  // for a moment; the error expected above covers that overlap.
  ctx->store = std::make_unique<engine::SqliteStore>(file.string());  // the next session
  AM::IncreaseUserProperty(AM::UserProperties::PlayedTimes, 1);
  // Two counts from the first store plus one from the second: a total lost on reopening would give
  // 1.
  EXPECT_EQ(ctx->store->GetInt("ProfilePlayedTimes"), 3);
  EXPECT_EQ(sent().records.back().property, engine::AnalyticsValue(3.0));
  // Closes the database before its directory is deleted.
  ctx->store.reset();
  fs::remove_all(tmpl);
}

TEST_F(AnalyticsManagerTest, NoServiceMeansNothingIsSent) {
  // From here on sent() must not be called, as it would dereference a null pointer.
  ctx->services.analytics.reset();
  AM::ReportEvent(AM::EventTypes::LevelStart, {{AM::ParameterType::LevelId, "1"}});
  AM::IncreaseUserProperty(AM::UserProperties::PlayedTimes, 1);
  // Reaching this line shows that both calls got past the missing service, and that the total is
  // kept regardless of sending.
  EXPECT_EQ(ctx.store().GetInt("ProfilePlayedTimes"), 1);
}

}  // namespace
}  // namespace Assets::Scripts
