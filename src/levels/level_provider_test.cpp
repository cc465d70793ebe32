// The catalogue, the stored results and the progress marks, each test on a fresh install.
#include "levels/level_provider.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/context.h"
#include "levels/dictionary_extensions.h"
#include "levels/json_helper.h"
#include "levels/level_file.h"
#include "levels/shipped_levels_testing.h"
#include "services/level_progress_manager.h"

namespace Assets::Scripts::Level {
namespace {

// Exercises the level catalogue, the stored results, the progress marks and the dictionary helpers
// through their public calls. The Catalogue fixture puts the shipped level text into a new test
// context before each body, and tests that need other text or none build their own context.
// Results and marks are checked both through the static calls and as raw values in the context's
// store, so key names and the exact JSON are pinned too. Stored text has to be set before the
// first read of the results, because later reads come from a cache.
std::string ShippedLevelFile() { return ShippedLevelFileText(); }

// Test names from the cases' descriptions.
template <class Info>
std::string CaseName(const Info& info) {
  std::string name;
  // Googletest takes only letters, digits and underscores in these names, so "bad value" becomes
  // "bad_value". The cast matters because isalnum is undefined for negative char values.
  // Descriptions within one suite must still differ after the replacement.
  for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

struct Catalogue : ::testing::Test {
  engine::ScopedTestContext ctx;
  // Runs after ctx is built and before the test body, so the text is in place for the body's first
  // LevelProvider call.
  void SetUp() override { ctx->resources.AddText("levels", ShippedLevelFile()); }
  engine::RecordingAnalytics& Analytics() { return static_cast<engine::RecordingAnalytics&>(*ctx->services.analytics); }
};

TEST(JsonHelperTest, StoresResultsInTheExactShape) {
  const std::vector<LevelPlayResults> one{{5, 120, 80, true}};
  // Key order and the lack of spaces are part of the check; other tests compare the stored string
  // with this form.
  EXPECT_EQ(JsonHelper::ToJson(one), R"({"Items":[{"LevelId":5,"PointsCollected":120,"HexesCleaned":80,"Completed":true}]})");
  EXPECT_EQ(JsonHelper::ToJson(std::vector<LevelPlayResults>{}), R"({"Items":[]})");
  EXPECT_NE(JsonHelper::ToJson(one, true).find("\n    \"Items\""), std::string::npos);

  const std::vector<LevelPlayResults> two{{5, 120, 80, true}, {2, 0, 3, false}};
  EXPECT_EQ(JsonHelper::FromJson<LevelPlayResults>(JsonHelper::ToJson(two)), two);
  // Empty text is an empty list, an object without "Items" is nullopt, and text that breaks off
  // throws. Callers can thus tell "nothing stored" from "damaged".
  EXPECT_EQ(JsonHelper::FromJson<LevelPlayResults>(""), std::vector<LevelPlayResults>{});
  EXPECT_EQ(JsonHelper::FromJson<LevelPlayResults>("{}"), std::nullopt);
  EXPECT_THROW(JsonHelper::FromJson<LevelPlayResults>("{\"Items\":"), JsonFormatError);
}

TEST_F(Catalogue, FreshInstall) {
  EXPECT_TRUE(LevelProvider::CompletedLevelsResults().empty());
  // The fallback of -1 comes back only if the key is absent, so this shows that nothing was
  // written, not merely that the mark is low.
  EXPECT_EQ(ctx->store->GetInt("MaxOpenedLevel", -1), -1);
  EXPECT_FALSE(LevelProgressManager::GameOverShown());
  EXPECT_FALSE(LevelProgressManager::NoSkipShown());
  // No level has been picked here: a fresh install already has an active one.
  ASSERT_TRUE(LevelProvider::HasActiveLevel());
  EXPECT_EQ(LevelProvider::ActiveLevel().LevelId, LevelDescription::Tutorial2LevelId);
  EXPECT_TRUE(LevelProvider::LoadError().empty());
  EXPECT_FALSE(ctx->log.Contains("No levels"));
}

TEST_F(Catalogue, ListsLevelsByTypeInFileOrder) {
  const auto simple = LevelProvider::SimpleLevels();
  const auto endless = LevelProvider::InfinityLevels();
  // Lower bounds let the level file grow. They are asserts because the test indexes entry 3
  // further down.
  ASSERT_GE(simple.size(), 26u);
  ASSERT_GE(endless.size(), 2u);
  for (size_t i = 0; i < simple.size(); ++i) {
    EXPECT_EQ(simple[i]->Type, LevelType::Simple);
    // Simple levels are numbered 0, 1, 2 and so on in file order, which is why other tests can
    // take SimpleLevels()[3] as level 3.
    EXPECT_EQ(simple[i]->LevelId, static_cast<int>(i));
  }
  for (const auto& l : endless) EXPECT_EQ(l->Type, LevelType::Infinite);
  // The stored records, not copies.
  EXPECT_EQ(LevelProvider::SimpleLevels()[3].get(), simple[3].get());
}

TEST_F(Catalogue, ActiveLevelIsAFreshCopyOnEveryRead) {
  LevelProvider::SetActiveLevel(7);
  LevelDescription a = LevelProvider::ActiveLevel();
  const LevelDescription b = LevelProvider::ActiveLevel();
  EXPECT_EQ(a.LevelId, 7);
  a.ChangeSteps[0].ChangeApplied = true;
  // Editing the nested lists matters: a copy that shared them would pass the check on the id and
  // still leak this change into later reads.
  a.ChangeSteps[1].Changes.clear();
  a.GoldStarsInfo.ThreeStarsPoints = 1;
  EXPECT_FALSE(b.ChangeSteps[0].ChangeApplied);
  const LevelDescription c = LevelProvider::ActiveLevel();
  // b was read before the edits and c after them, so equality shows that the stored record did not
  // change.
  EXPECT_EQ(c, b);
  EXPECT_FALSE(c.ChangeSteps[0].ChangeApplied);
  EXPECT_FALSE(c.ChangeSteps[1].Changes.empty());
}

TEST_F(Catalogue, UnknownLevelIsRefusedAndTheActiveLevelStays) {
  LevelProvider::SetActiveLevel(4);
  // A try block instead of EXPECT_THROW, so that the message can be compared as well.
  try {
    LevelProvider::SetActiveLevel(12345);
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Level not found!");
  }
  // The failed pick must leave the earlier choice in place rather than clear it.
  EXPECT_EQ(LevelProvider::ActiveLevel().LevelId, 4);
}

TEST_F(Catalogue, UpdateCurrentLevelLastsUntilTheFileIsReloadedAndTheLevelPickedAgain) {
  LevelProvider::SetActiveLevel(3);
  const SkinType fileSkin = LevelProvider::ActiveLevel().Skin;
  // Picks a skin that differs from the file's, whatever that is: Blue turns to Turq, anything else
  // to Blue. With an equal skin the checks below would prove nothing.
  const SkinType other = fileSkin == SkinType::Blue ? SkinType::Turq : SkinType::Blue;
  LevelProvider::UpdateCurrentLevel([&](LevelDescription& l) { l.Skin = other; });
  EXPECT_EQ(LevelProvider::ActiveLevel().Skin, other);
  // The update reaches the stored record itself, so the catalogue's list shows it as well as the
  // active level.
  EXPECT_EQ(LevelProvider::SimpleLevels()[3]->Skin, other);

  LevelProvider::LoadLevels();
  // The active level still refers to the record it had until a level is picked again.
  EXPECT_EQ(LevelProvider::ActiveLevel().Skin, other);
  // The reload replaced the list's records with fresh ones from the file, while the active level
  // still held the old one.
  EXPECT_EQ(LevelProvider::SimpleLevels()[3]->Skin, fileSkin);
  LevelProvider::SetActiveLevel(3);
  EXPECT_EQ(LevelProvider::ActiveLevel().Skin, fileSkin);
}

// `stored` is saved first and `run` second, both for the same level; `expected` is the one record
// that must remain.
struct Merge {
  const char* what;
  LevelPlayResults stored, run, expected;
};

// Catalogue is already a googletest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class MergeRules : public Catalogue, public ::testing::WithParamInterface<Merge> {};

TEST_P(MergeRules, KeepEachBestByItself) {
  const Merge& m = GetParam();
  LevelProvider::SaveCompletedLevelResult(m.stored);
  LevelProvider::SaveCompletedLevelResult(m.run);
  ASSERT_EQ(LevelProvider::CompletedLevelsResults().size(), 1u);
  EXPECT_EQ(LevelProvider::CompletedLevelsResults()[0], m.expected);
  // The saved text has to match the cached list, or a restart would show another result.
  EXPECT_EQ(ctx->store->GetString("completedLevels"), JsonHelper::ToJson(std::vector<LevelPlayResults>{m.expected}));
}

// Points and elements each keep their maximum, and completion stays once reached. In the first
// case 100/50/completed and 300/20/failed give 300/50/completed, a mix that neither run had.
INSTANTIATE_TEST_SUITE_P(
    Rules, MergeRules,
    ::testing::Values(Merge{"failed run with more points", {5, 100, 50, true}, {5, 300, 20, false}, {5, 300, 50, true}},
                      Merge{"fewer points, more elements", {5, 300, 20, true}, {5, 100, 90, false}, {5, 300, 90, true}},
                      Merge{"first completion", {5, 300, 90, false}, {5, 10, 5, true}, {5, 300, 90, true}},
                      Merge{"worse run changes nothing", {5, 300, 90, true}, {5, 1, 1, false}, {5, 300, 90, true}}), [](const auto& info) { return CaseName(info); });

TEST_F(Catalogue, NewLevelResultIsAppendedAndSavedAtOnce) {
  LevelProvider::SaveCompletedLevelResult({7, 10, 2, false});
  LevelProvider::SaveCompletedLevelResult({3, 20, 4, true});
  // Level 7 keeps its 10 points over 5, raises its elements from 2 to 9, and stays first in the
  // list: the order is that of first saving, not of ids.
  LevelProvider::SaveCompletedLevelResult({7, 5, 9, false});
  // Counted just before the last result, so the check covers that one call: exactly one store
  // save.
  const int saves = ctx.store().saves;
  LevelProvider::SaveCompletedLevelResult({9, 1, 1, false});
  EXPECT_EQ(ctx.store().saves, saves + 1);
  EXPECT_EQ(ctx->store->GetString("completedLevels"),
            R"({"Items":[{"LevelId":7,"PointsCollected":10,"HexesCleaned":9,"Completed":false},)"
            R"({"LevelId":3,"PointsCollected":20,"HexesCleaned":4,"Completed":true},)"
            R"({"LevelId":9,"PointsCollected":1,"HexesCleaned":1,"Completed":false}]})");
}

TEST_F(Catalogue, ResultsAreReadOnceAndThenServedFromTheCache) {
  ctx->store->SetString("completedLevels", R"({"Items":[{"LevelId":2,"PointsCollected":7,"HexesCleaned":3,"Completed":true}]})");
  ASSERT_EQ(LevelProvider::CompletedLevelsResults().size(), 1u);
  EXPECT_EQ(LevelProvider::CompletedLevelsResults()[0], (LevelPlayResults{2, 7, 3, true}));
  // Emptying the text behind the provider's back shows that the next read does not return to the
  // store.
  ctx->store->SetString("completedLevels", "");
  EXPECT_EQ(LevelProvider::CompletedLevelsResults().size(), 1u);
}

class CorruptResults : public Catalogue, public ::testing::WithParamInterface<std::string> {};

TEST_P(CorruptResults, AreSetAsideAndPlayGoesOn) {
  const std::string bad = GetParam();
  ctx->store->SetString("completedLevels", bad);
  EXPECT_TRUE(LevelProvider::CompletedLevelsResults().empty());
  EXPECT_TRUE(ctx->log.Contains("\"completedLevels\" are unreadable"));
  EXPECT_TRUE(ctx->log.Contains("completedLevels.unreadable"));
  EXPECT_EQ(ctx->store->GetString("completedLevels.unreadable"), bad);
  // The damaged text is moved, not copied: it now sits under the ".unreadable" key and the normal
  // key is gone.
  EXPECT_FALSE(ctx->store->HasKey("completedLevels"));
  LevelProvider::SaveCompletedLevelResult({4, 50, 6, true});
  EXPECT_EQ(LevelProvider::CompletedLevelsResults().size(), 1u);
  // A later save starts a new list and must not overwrite the text set aside.
  EXPECT_EQ(ctx->store->GetString("completedLevels.unreadable"), bad);
  // Both phrases checked above contain this word, so a count of one means that they share an entry
  // and that the later calls logged nothing more.
  EXPECT_EQ(ctx->log.Count("unreadable"), 1u);
}

// Covers broken syntax, wrong shapes at each level, wrong value types and numbers outside int.
// 4294967296 is 2^32, which would wrap to 0 if cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(Texts, CorruptResults,
                         ::testing::Values("{\"Items\":[{\"LevelId\":5,", "not json", "[1,2]", "{\"Items\":5}",
                                           "{\"Items\":[7]}", "{\"Items\":[{\"LevelId\":\"5\"}]}",
                                           "{\"Items\":[{\"LevelId\":5,\"Completed\":1}]}",
                                           "{\"Items\":[{\"LevelId\":1e300}]}",
                                           "{\"Items\":[{\"PointsCollected\":4294967296}]}"));

TEST_F(Catalogue, ResultsWithoutItemsReadAsNone) {
  // Valid JSON without "Items" is not damage, so nothing is set aside, unlike the cases above.
  ctx->store->SetString("completedLevels", "{\"Other\":1}");
  EXPECT_TRUE(LevelProvider::CompletedLevelsResults().empty());
  EXPECT_FALSE(ctx->store->HasKey("completedLevels.unreadable"));
}

struct BrokenResource {
  const char* what;
  // nullopt means that the resource is not added at all, which differs from adding empty text.
  std::optional<std::string> text;
  std::string logged;
};
// Test listings name the case instead of dumping its bytes.
void PrintTo(const BrokenResource& r, std::ostream* os) { *os << r.what; }

// Not based on Catalogue, whose SetUp would install the shipped levels.
class MissingLevels : public ::testing::TestWithParam<BrokenResource> {};

TEST_P(MissingLevels, LeaveAnEmptyCatalogueAndAClearError) {
  engine::ScopedTestContext ctx;
  if (GetParam().text) ctx->resources.AddText("levels", *GetParam().text);
  EXPECT_TRUE(LevelProvider::SimpleLevels().empty());
  EXPECT_TRUE(LevelProvider::InfinityLevels().empty());
  EXPECT_FALSE(LevelProvider::HasActiveLevel());
  EXPECT_THROW(LevelProvider::ActiveLevel(), std::logic_error);
  // invalid_argument is itself a logic_error, so this check is the narrower of the two.
  EXPECT_THROW(LevelProvider::SetActiveLevel(1), std::invalid_argument);
  EXPECT_NE(LevelProvider::LoadError().find(GetParam().logged), std::string::npos) << LevelProvider::LoadError();
  EXPECT_TRUE(ctx->log.Contains(GetParam().logged));
  // Without a catalogue, updating must not throw, and a result is still kept although no such
  // level is listed.
  LevelProvider::UpdateCurrentLevel([](LevelDescription& l) { l.Skin = SkinType::Blue; });
  LevelProvider::SaveCompletedLevelResult({1, 1, 1, true});
  EXPECT_EQ(LevelProvider::CompletedLevelsResults().size(), 1u);
}

// The second text breaks off inside a tag. The third is well-formed but has an unknown skin, and
// its message must name the level and the attribute.
INSTANTIATE_TEST_SUITE_P(Resources, MissingLevels,
                         ::testing::Values(BrokenResource{"missing", std::nullopt, "\"levels\" is missing"},
                                           BrokenResource{"broken", "<Levels><LevelDescription LevelId=\"1\" Skin=\"Pink\"",
                                                          "levels: not a well-formed"},
                                           BrokenResource{"bad value",
                                                          "<Levels><LevelDescription LevelId=\"1\" Skin=\"Pink\"/></Levels>",
                                                          "levels: level 1: attribute Skin: \"Pink\""}), [](const auto& info) { return CaseName(info); });

TEST_F(Catalogue, SaveLevelsWritesTheFileThroughTheInstalledWriter) {
  std::map<std::string, std::string> files;
  const std::vector<LevelDescription> levels{LevelProvider::ActiveLevel()};
  // With no writer installed yet, the save only logs that nothing was written.
  LevelProvider::SaveLevels(levels);
  EXPECT_TRUE(ctx->log.Contains("was not written"));
  LevelProvider::SetFileWriter([&](const std::string& name, const std::string& text) {
    files[name] = text;
    return true;
  });
  const std::string text = LevelProvider::SaveLevels(levels);
  ASSERT_EQ(files.count("levels"), 1u);
  EXPECT_EQ(files["levels"], text);
  // Reading the written text back must give equal levels, so the writer may not drop a field that
  // the comparison covers.
  EXPECT_EQ(ParseLevelFile(text).levels, levels);
}

TEST(Progress, LevelCompleteOnlyRaisesTheMark) {
  engine::ScopedTestContext ctx;
  // An unchecked cast: it relies on the test context installing the recording kind of analytics.
  auto& analytics = static_cast<engine::RecordingAnalytics&>(*ctx->services.analytics);
  LevelProgressManager::onLevelComplete(5);
  EXPECT_EQ(ctx->store->GetInt("MaxOpenedLevel"), 5);
  ASSERT_EQ(analytics.records.size(), 1u);
  EXPECT_EQ(analytics.records[0].name, "LastOpenedLvl");
  // The store keeps the completed level, 5, while analytics gets the number after it, 6.
  EXPECT_EQ(analytics.records[0].property, engine::AnalyticsValue(6.0));
  const int saves = ctx.store().saves;
  // A lower level and an equal one both leave the mark alone, and neither may cause a record or a
  // save.
  LevelProgressManager::onLevelComplete(3);
  LevelProgressManager::onLevelComplete(5);
  EXPECT_EQ(ctx->store->GetInt("MaxOpenedLevel"), 5);
  EXPECT_EQ(analytics.records.size(), 1u);
  EXPECT_EQ(ctx.store().saves, saves);
  LevelProgressManager::onLevelComplete(6);
  EXPECT_EQ(ctx->store->GetInt("MaxOpenedLevel"), 6);
  EXPECT_EQ(analytics.records.size(), 2u);
}

TEST(Progress, OneTimePopupMarksPersist) {
  engine::ScopedTestContext ctx;
  LevelProgressManager::OnGameOverShown();
  EXPECT_TRUE(LevelProgressManager::GameOverShown());
  // The two marks are independent: setting one must not set the other.
  EXPECT_FALSE(LevelProgressManager::NoSkipShown());
  LevelProgressManager::OnNoSkipShown();
  EXPECT_TRUE(LevelProgressManager::NoSkipShown());
  EXPECT_EQ(ctx->store->GetInt("gameOverShown"), 1);
  EXPECT_EQ(ctx->store->GetInt("noSkipShownKey"), 1);
  // One save for each mark, so neither waits for a later save to be kept.
  EXPECT_EQ(ctx.store().saves, 2);
}

TEST(DictionaryExtensionsTest, AddOrUpdateAndTryGet) {
  std::map<int, std::string> dict;
  DictionaryExtensions::AddOrUpdate(dict, 1, "a");
  // The second call for key 1 replaces "a"; a plain map insert would have kept it.
  DictionaryExtensions::AddOrUpdate(dict, 1, "b");
  DictionaryExtensions::AddOrUpdate(dict, 2, "c");
  EXPECT_EQ(dict, (std::map<int, std::string>{{1, "b"}, {2, "c"}}));
  EXPECT_EQ(DictionaryExtensions::TryGet(dict, 2, "none"), "c");
  EXPECT_EQ(DictionaryExtensions::TryGet(dict, 3, "none"), "none");
}

}  // namespace
}  // namespace Assets::Scripts::Level
