// The JSON-lines analytics sink: one flushed line per call, quiet after the first failure.
#include "engine/analytics_file_sink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/context.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct AnalyticsFileSinkTest : ::testing::Test {
  ScopedTestContext ctx;
  fs::path dir;
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/corefall-analytics-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  // json::parse throws on a malformed line, so a half-written record fails the test instead of
  // being skipped.
  std::vector<json> Lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<json> out;
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
  }
};

TEST_F(AnalyticsFileSinkTest, AppendsOneFlushedObjectPerCall) {
  const fs::path file = dir / AnalyticsFileSink::FileName;
  // A fixed wall clock makes the time field exact, so the first line can be compared whole.
  ctx.wallClock().Set(ticks::FromDate(2026, 3, 4, 5, 6, 7));
  AnalyticsFileSink sink(file.string(), "1.2.3");
  sink.Event("LevelStart", {{"LevelId", "3"}, {"ShapeType", "Hexa \"7\""}});
  // Flushed: readable while the sink is still open.
  ASSERT_EQ(Lines(file).size(), 1u);
  sink.Event("EnergyClicked", {});
  sink.Property("Sound", true);
  sink.Property("PlayedTimes", 2.0);
  sink.Property("LastOpenedLvl", std::string("6"));

  const auto lines = Lines(file);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], json::parse(R"({"time":"2026-03-04T05:06:07.0000000","version":"1.2.3",
      "event":"LevelStart","values":{"LevelId":"3","ShapeType":"Hexa \"7\""}})"));
  EXPECT_EQ(lines[1]["values"], json::object());
  EXPECT_EQ(lines[2]["property"], "Sound");
  EXPECT_EQ(lines[2]["value"], true);
  EXPECT_EQ(lines[3]["value"], 2.0);
  EXPECT_EQ(lines[4]["value"], "6");
  EXPECT_TRUE(sink.healthy());

  // A later session appends.
  AnalyticsFileSink again(file.string());
  // This sink has no version and opens the file while the first sink still holds it. Its line must
  // come sixth, after the five already there, and carry no version key.
  again.Event("SessionsStart", {});
  EXPECT_EQ(Lines(file).size(), 6u);
  EXPECT_FALSE(Lines(file).back().contains("version"));
  EXPECT_TRUE(ctx->log.Lines().empty());
}

TEST_F(AnalyticsFileSinkTest, FailureIsLoggedOnceThenQuiet) {
  // The test context reports undeclared error lines when it ends. One fragment covers the lines of
  // all three paths.
  ExpectLoggedErrors("Analytics: cannot write");
  // Each path fails at a different point: a missing parent folder at open, /dev/full at the flush
  // of the first line, and the empty path before any open.
  for (const std::string& path : {(dir / "missing" / "a.jsonl").string(), std::string("/dev/full"), std::string()}) {
    SCOPED_TRACE(path);
    // Cleared per path, so that the count below belongs to this sink alone.
    ctx->log.Clear();
    AnalyticsFileSink sink(path);
    for (int i = 0; i < 3; ++i) {
      sink.Event("LevelStart", {{"LevelId", "1"}});
      sink.Property("Music", false);
    }
    EXPECT_FALSE(sink.healthy());
    EXPECT_EQ(ctx->log.Count("Analytics: cannot write"), 1u);
  }
}

}  // namespace
}  // namespace engine
