// The level file: round trips of the shipped file, defaults, refused files with their messages,
// the reader's limits, and the shape of the shipped levels.
#include "levels/level_file.h"
#include "levels/shipped_levels_testing.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <locale>
#include <set>
#include <sstream>

namespace Assets::Scripts::Level {
namespace {

// Feeds XML text to ParseLevelFile and checks either the level records that come back or the error
// message, and passes records to WriteLevelFile to compare its output. Small inputs are assembled
// by string helpers around one valid level, so a case can differ from a good file in a single
// point. Refused inputs are rows of a table run by one parameterised test, which is instantiated
// twice: once for text that cannot be read and once for values out of range. The last two tests
// judge the content of the shipped levels, so a change of level data can fail them as well as a
// change of code.
std::string ShippedLevelFile() { return ShippedLevelFileText(); }

// One level with the given body and attributes, wrapped in the root.
std::string File(const std::string& levelAttributes, const std::string& body) {
  // Both arguments are pasted in as they are, so a caller must pass text that is already escaped,
  // unless broken XML is the point of the case.
  return "<?xml version=\"1.0\"?><Levels><LevelDescription " + levelAttributes + ">" + body +
         "</LevelDescription></Levels>";
}

// Test names from the cases' descriptions.
template <class Info>
std::string CaseName(const Info& info) {
  // GoogleTest accepts only letters, digits and underscores in a parameterised test's name, and
  // names must be unique within an instantiation. "int with point" becomes "int_with_point", so
  // two descriptions that differ only in punctuation would collide.
  std::string name;
  // The cast matters because std::isalnum is undefined for negative values, which a plain char can
  // hold.
  for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

// The smallest body that makes a level acceptable, since a level without change steps is refused.
// Cases about other values include it so that the missing steps are not what the reader complains
// about.
const std::string kOneStep =
    "<ChangeSteps><LevelChangeStep ElementsToClean=\"0\"><Changes>"
    "<LevelElementChangeInfo X=\"1\" Y=\"0\" /></Changes></LevelChangeStep></ChangeSteps>";

// The written text is not compared with the shipped text, which may be laid out differently. The
// records must match after a write and a read, and writing those records again must give the same
// text, so the writer's output is a fixed point.
TEST(LevelFile, ShippedFileSurvivesWriteAndReadAgain) {
  const LevelFileResult first = ParseLevelFile(ShippedLevelFile());
  ASSERT_TRUE(first.Ok()) << first.error;
  // Guards against a reader that returns few or no levels without an error, as the comparisons
  // below would then pass on next to nothing. The number is the 26 simple and 2 endless levels
  // that FormAPlayableProgression asks for.
  ASSERT_GE(first.levels.size(), 28u);
  const std::string written = WriteLevelFile(first.levels);
  const LevelFileResult second = ParseLevelFile(written);
  ASSERT_TRUE(second.Ok()) << second.error;
  EXPECT_EQ(second.levels, first.levels);
  EXPECT_EQ(WriteLevelFile(second.levels), written);
}

// Pins the exact bytes of the output: attribute order, indentation, escaping of "&" and the final
// newline. LeaderboardId is never set here and must not appear at all, while a false ChangeApplied
// is still written. The float 0.45f must come out as 0.45, not as its longer exact value
// 0.449999988.
TEST(LevelFile, WritesMembersInDeclaredOrderAndInvariantNumbers) {
  // A comma locale in the C++ world must not leak into the file.
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // The new locale takes ownership of the facet, so nothing has to delete it. The call returns the
  // locale that was in force, which is needed to restore it.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
  LevelDescription level;
  level.LevelId = 7;
  level.Name = "A & B";
  level.Type = LevelType::Infinite;
  level.GameZoneSize = 6;
  level.Core = CoreType::Hexa7_v2;
  level.Skin = SkinType::Blue;
  level.InitialDownTimeInterval = 0.45f;
  LevelChangeStep step;
  step.ElementsToClean = 12;
  step.Changes.push_back({CellTransform(-1, 2), LevelChangeOperation::Remove});
  level.ChangeSteps.push_back(step);
  level.ElementPriceAtRadius = {66, 133};
  level.GoldStarsInfo = {100, 200};
  const std::string text = WriteLevelFile({level});
  // Restored before the comparison because the global locale belongs to the whole process; left in
  // place, the comma would reach the tests that run later.
  std::locale::global(previous);
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<Levels>\n"
            "  <LevelDescription LevelId=\"7\" Name=\"A &amp; B\" Type=\"Infinite\" GameZoneSize=\"6\" "
            "Core=\"Hexa7_v2\" Skin=\"Blue\" InitialDownTimeInterval=\"0.45\">\n"
            "    <ChangeSteps>\n"
            "      <LevelChangeStep ElementsToClean=\"12\">\n"
            "        <ChangeApplied>false</ChangeApplied>\n"
            "        <Changes>\n"
            "          <LevelElementChangeInfo Operation=\"Remove\" X=\"-1\" Y=\"2\" />\n"
            "        </Changes>\n"
            "      </LevelChangeStep>\n"
            "    </ChangeSteps>\n"
            "    <ElementPriceAtRadius>\n"
            "      <int>66</int>\n"
            "      <int>133</int>\n"
            "    </ElementPriceAtRadius>\n"
            "    <GoldStarsInfo>\n"
            "      <TwoStarsPoints>100</TwoStarsPoints>\n"
            "      <ThreeStarsPoints>200</ThreeStarsPoints>\n"
            "    </GoldStarsInfo>\n"
            "  </LevelDescription>\n"
            "</Levels>\n");
}

// The three changes leave out both coordinates, then Y, then X, which shows that each coordinate
// falls back to 0 by itself. A missing Operation reads as Add, and the XML declaration may be
// absent too.
TEST(LevelFile, AbsentValuesReadAsDefaults) {
  const LevelFileResult r = ParseLevelFile(
      "<Levels><LevelDescription><ChangeSteps><LevelChangeStep><Changes>"
      "<LevelElementChangeInfo /><LevelElementChangeInfo X=\"3\" /><LevelElementChangeInfo Y=\"-2\" />"
      "</Changes></LevelChangeStep></ChangeSteps></LevelDescription></Levels>");
  ASSERT_TRUE(r.Ok()) << r.error;
  // Fatal, because the next line takes a reference to the first element.
  ASSERT_EQ(r.levels.size(), 1u);
  const LevelDescription& l = r.levels[0];
  EXPECT_EQ(l.LevelId, 0);
  EXPECT_FALSE(l.LeaderboardId.has_value());
  EXPECT_FALSE(l.Name.has_value());
  EXPECT_EQ(l.Type, LevelType::Simple);
  EXPECT_EQ(l.Core, CoreType::Hexa1_v1);
  EXPECT_EQ(l.Skin, SkinType::Turq);
  EXPECT_EQ(l.GameZoneSize, 0);
  EXPECT_EQ(l.InitialDownTimeInterval, 0.0f);
  EXPECT_TRUE(l.ElementPriceAtRadius.empty());
  EXPECT_EQ(l.GoldStarsInfo, GoldStarsDetail{});
  ASSERT_EQ(l.ChangeSteps.size(), 1u);
  EXPECT_FALSE(l.ChangeSteps[0].ChangeApplied);
  EXPECT_EQ(l.ChangeSteps[0].ElementsToClean, 0);
  const std::vector<LevelElementChangeInfo> expected{{CellTransform(0, 0), LevelChangeOperation::Add},
                                                     {CellTransform(3, 0), LevelChangeOperation::Add},
                                                     {CellTransform(0, -2), LevelChangeOperation::Add}};
  EXPECT_EQ(l.ChangeSteps[0].Changes, expected);
}

// Unknown elements and attributes are skipped together with what they contain, and numbers may
// carry surrounding spaces, a plus sign or an exponent. The stars and the change's attributes
// stand in reverse order to show that they are matched by name and not by position.
TEST(LevelFile, AnyOrderNamespacesAndUnknownNodesAreAccepted) {
  const LevelFileResult r = ParseLevelFile(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<Levels xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
      "<!-- authored by hand -->\n"
      "<Extra><LevelDescription LevelId=\"99\"/></Extra>\n"
      "<LevelDescription Skin=\"Green\" Color=\"red\" InitialDownTimeInterval=\" 1.5E-1 \" LevelId=\"+4\" "
      "LeaderboardId=\"\">\n"
      "  <GoldStarsInfo><ThreeStarsPoints>9</ThreeStarsPoints><TwoStarsPoints> 5 </TwoStarsPoints></GoldStarsInfo>\n"
      "  <ChangeSteps><LevelChangeStep><Changes><LevelElementChangeInfo Y=\"2\" Operation=\"Remove\" X=\"-1\"/>"
      "</Changes><ChangeApplied>0</ChangeApplied><Note>x</Note></LevelChangeStep></ChangeSteps>\n"
      "  <ElementPriceAtRadius><int>1</int><long>2</long><int><![CDATA[3]]></int></ElementPriceAtRadius>\n"
      "</LevelDescription></Levels>");
  ASSERT_TRUE(r.Ok()) << r.error;
  // The level with id 99 sits inside the unknown Extra element, so it must not be counted. Only
  // direct children of the root are levels.
  ASSERT_EQ(r.levels.size(), 1u);
  const LevelDescription& l = r.levels[0];
  EXPECT_EQ(l.LevelId, 4);
  // An attribute that is present but empty gives an empty string, which differs from the nullopt
  // that AbsentValuesReadAsDefaults expects for a missing one.
  EXPECT_EQ(l.LeaderboardId, std::optional<std::string>(""));
  EXPECT_EQ(l.Skin, SkinType::Green);
  EXPECT_FLOAT_EQ(l.InitialDownTimeInterval, 0.15f);
  EXPECT_EQ(l.GoldStarsInfo, (GoldStarsDetail{5, 9}));
  // The "long" entry is skipped as an unknown element and does not take up a place, so 1, 2, 3 in
  // the file reads as 1, 3. The 3 also shows that CDATA counts as text.
  EXPECT_EQ(l.ElementPriceAtRadius, (std::vector<int>{1, 3}));
  ASSERT_EQ(l.ChangeSteps.at(0).Changes.size(), 1u);
  EXPECT_EQ(l.ChangeSteps[0].Changes[0].Transform, CellTransform(-1, 2));
  EXPECT_EQ(l.ChangeSteps[0].Changes[0].Operation, LevelChangeOperation::Remove);
}

// Reading must keep the mark as the file has it, while Clone clears it on each step.
// LevelProvider::ActiveLevel hands out such clones, so a mark left in a stored record does not
// carry over to the copy it returns.
TEST(LevelFile, AppliedMarkIsKeptInTheRecordButNotInCopies) {
  const LevelFileResult r = ParseLevelFile(File(
      "LevelId=\"3\"",
      "<ChangeSteps><LevelChangeStep><ChangeApplied>true</ChangeApplied></LevelChangeStep>"
      "<LevelChangeStep ElementsToClean=\"10\"><ChangeApplied>true</ChangeApplied></LevelChangeStep></ChangeSteps>"));
  ASSERT_TRUE(r.Ok()) << r.error;
  const LevelDescription& stored = r.levels.at(0);
  EXPECT_TRUE(stored.ChangeSteps.at(0).ChangeApplied);
  EXPECT_TRUE(stored.ChangeSteps.at(1).ChangeApplied);
  // Every run plays a copy, and copies start unapplied.
  const LevelDescription run = stored.Clone();
  EXPECT_FALSE(run.ChangeSteps[0].ChangeApplied);
  EXPECT_FALSE(run.ChangeSteps[1].ChangeApplied);
  // Clearing the mark must leave the rest of the step alone, so the threshold of 10 is still
  // there.
  EXPECT_EQ(run.ChangeSteps[1].ElementsToClean, 10);
}

// Edits one clone at every depth, from the name down to a cell inside a step, then checks the
// stored record and a second clone against a snapshot taken beforehand. A container shared between
// copies would show up as a difference in one of them.
TEST(LevelFile, CopiesShareNothing) {
  const LevelFileResult r = ParseLevelFile(ShippedLevelFile());
  ASSERT_TRUE(r.Ok()) << r.error;
  // The level chosen must have at least two change steps with a change in the second, because the
  // edits below index them directly.
  const LevelDescription& stored = r.levels.at(5);
  const LevelDescription before = stored;
  LevelDescription a = stored.Clone();
  const LevelDescription b = stored.Clone();
  // Clone clears applied marks, so this equality relies on the shipped file having none set, which
  // FormAPlayableProgression checks.
  EXPECT_EQ(a, stored);
  a.ChangeSteps[0].ChangeApplied = true;
  a.ChangeSteps[1].Changes[0].SetX(42);
  // Comes after the edits to steps 0 and 1, since in a level of two steps it removes the step that
  // was just edited.
  a.ChangeSteps.pop_back();
  a.ElementPriceAtRadius.push_back(1);
  a.GoldStarsInfo.TwoStarsPoints = -1;
  a.Name = "changed";
  EXPECT_EQ(stored, before);
  EXPECT_EQ(b, before);
}

// One file the reader must refuse. The description becomes the test's name through CaseName, so it
// has to be unique within its instantiation.
struct BadFile {
  const char* what;
  std::string text;
  std::vector<std::string> mentions;  // each must appear in the error
};

class LevelFileRefuses : public ::testing::TestWithParam<BadFile> {};

// The list of levels must be empty even when an earlier level was good, as in the case "second
// level bad": a file is taken whole or not at all. The mentions are looked up as substrings in any
// order, so the wording around them may change freely.
TEST_P(LevelFileRefuses, WithAMessageThatNamesThePlace) {
  const LevelFileResult r = ParseLevelFile(GetParam().text);
  EXPECT_FALSE(r.Ok());
  EXPECT_TRUE(r.levels.empty());
  for (const auto& m : GetParam().mentions) EXPECT_NE(r.error.find(m), std::string::npos) << r.error << " lacks " << m;
}

// Has to follow kOneStep, because constants in one source file are initialised in the order they
// are defined. The whole text is 393 characters, so the "truncated" case keeps 196, which ends
// exactly after the first level's closing tag. That level is complete and only the root is left
// open, yet the file must still be refused.
const std::string kTwoLevels = "<Levels><LevelDescription LevelId=\"1\">" + kOneStep +
                               "</LevelDescription><LevelDescription LevelId=\"2\">" + kOneStep +
                               "</LevelDescription></Levels>";

// Text that cannot be converted, or a structure that is wrong. Messages name a level by its id, or
// by its position, "LevelDescription #1", when the id itself is unreadable. Positions in paths
// count from 1, so the bad second price is int[2]. 2147483648 is one more than an int can hold.
// Enum names are case-sensitive, and an empty star element is an error although a missing one is a
// default. A control character must appear in the message as the four visible characters \x01.
INSTANTIATE_TEST_SUITE_P(
    Values, LevelFileRefuses,
    ::testing::Values(
        BadFile{"int", File("LevelId=\"5\" GameZoneSize=\"six\"", kOneStep), {"level 5", "GameZoneSize", "\"six\"", "int"}},
        BadFile{"int overflow", File("LevelId=\"5\" GameZoneSize=\"2147483648\"", kOneStep), {"GameZoneSize", "2147483648"}},
        BadFile{"int with point", File("LevelId=\"5\"", "<ChangeSteps><LevelChangeStep><Changes><LevelElementChangeInfo X=\"1.5\"/>"
                                                        "</Changes></LevelChangeStep></ChangeSteps>"),
                {"level 5", "attribute X", "LevelChangeStep[1]/Changes/LevelElementChangeInfo[1]", "\"1.5\""}},
        BadFile{"bad level id", "<Levels><LevelDescription LevelId=\"x1\">" + kOneStep + "</LevelDescription></Levels>",
                {"LevelDescription #1", "LevelId", "\"x1\""}},
        BadFile{"enum case", File("LevelId=\"5\" Type=\"simple\"", kOneStep), {"level 5", "Type", "\"simple\"", "Simple, Infinite"}},
        BadFile{"core name", File("LevelId=\"5\" Core=\"Hexa3\"", kOneStep), {"Core", "\"Hexa3\""}},
        BadFile{"skin name", File("LevelId=\"5\" Skin=\"Red\"", kOneStep), {"Skin", "\"Red\""}},
        BadFile{"operation", File("LevelId=\"5\"", "<ChangeSteps><LevelChangeStep><Changes><LevelElementChangeInfo "
                                                   "Operation=\"Toggle\"/></Changes></LevelChangeStep></ChangeSteps>"),
                {"Operation", "\"Toggle\""}},
        BadFile{"decimal comma", File("LevelId=\"5\" InitialDownTimeInterval=\"0,5\"", kOneStep),
                {"level 5", "InitialDownTimeInterval", "\"0,5\""}},
        BadFile{"float word", File("LevelId=\"5\" InitialDownTimeInterval=\"INF\"", kOneStep), {"InitialDownTimeInterval", "\"INF\""}},
        BadFile{"float overflow", File("LevelId=\"5\" InitialDownTimeInterval=\"1e99\"", kOneStep), {"\"1e99\""}},
        BadFile{"bool", File("LevelId=\"5\"", "<ChangeSteps><LevelChangeStep><ChangeApplied>yes</ChangeApplied>"
                                              "</LevelChangeStep></ChangeSteps>"),
                {"level 5", "ChangeSteps/LevelChangeStep[1]/ChangeApplied", "\"yes\""}},
        BadFile{"empty star", File("LevelId=\"5\"", kOneStep + "<GoldStarsInfo><TwoStarsPoints/></GoldStarsInfo>"),
                {"GoldStarsInfo/TwoStarsPoints", "\"\""}},
        BadFile{"price", File("LevelId=\"5\"", kOneStep + "<ElementPriceAtRadius><int>1</int><int>2x</int></ElementPriceAtRadius>"),
                {"ElementPriceAtRadius/int[2]", "\"2x\""}},
        BadFile{"twice", File("LevelId=\"5\" Skin=\"Blue\" Skin=\"Green\"", kOneStep), {"level 5", "Skin", "twice"}},
        BadFile{"no steps", File("LevelId=\"8\"", "<ChangeSteps/>"), {"level 8", "no change steps"}},
        BadFile{"second level bad", "<Levels><LevelDescription LevelId=\"1\">" + kOneStep +
                                        "</LevelDescription><LevelDescription LevelId=\"2\" Type=\"Endless\">" + kOneStep +
                                        "</LevelDescription></Levels>",
                {"level 2", "\"Endless\""}},
        BadFile{"control chars shown escaped", File("LevelId=\"5\" GameZoneSize=\"&#9;7&#1;\"", kOneStep), {"\\x01"}},
        BadFile{"truncated", kTwoLevels.substr(0, kTwoLevels.size() / 2), {"not a well-formed XML document", "line 1"}},
        BadFile{"empty", "", {"not a well-formed XML document"}},
        BadFile{"other root", "<Level>" + kOneStep + "</Level>", {"root element", "\"Level\""}}), [](const auto& info) { return CaseName(info); });

// Files that parse but ask for more than the game can hold: each extreme value is refused with
// the value and the range the game allows, as a malformed file is.
std::string Cell(const std::string& x, const std::string& y) {
  // The coordinates are passed as text, so a case controls exactly what the reader sees and what
  // the message has to quote.
  return "<ChangeSteps><LevelChangeStep><Changes><LevelElementChangeInfo X=\"" + x + "\" Y=\"" + y +
         "\"/></Changes></LevelChangeStep></ChangeSteps>";
}
// Gives each level its own id and a valid step, so that the number of levels is the only thing
// wrong. About 5000 of them come to less than 1 MB, well below the reader's byte limit, which
// would otherwise be able to refuse the file first.
std::string ManyLevels(int n) {
  std::string text = "<Levels>";
  for (int i = 0; i < n; ++i) text += "<LevelDescription LevelId=\"" + std::to_string(i) + "\">" + kOneStep + "</LevelDescription>";
  return text + "</Levels>";
}
// The steps have no changes and all share one threshold; neither is an error to the reader, so
// only their number can be refused.
std::string ManySteps(int n) {
  std::string steps = "<ChangeSteps>";
  for (int i = 0; i < n; ++i) steps += "<LevelChangeStep ElementsToClean=\"1\"/>";
  return steps + "</ChangeSteps>";
}

// These values convert without trouble and fail only on their range: 1e30 fits a float, unlike the
// 1e99 in the group above. For the cell (12, 12) each coordinate is allowed alone, but the sum of
// 24 exceeds 20, so only the rule on X+Y refuses it. The ranges are spelled out as text, so
// changing a limit in the reader means changing these rows as well.
INSTANTIATE_TEST_SUITE_P(
    Ranges, LevelFileRefuses,
    ::testing::Values(
        BadFile{"cell at INT_MAX", File("LevelId=\"5\"", Cell("2147483647", "0")),
                {"level 5", "attribute X", "\"2147483647\"", "-12 to 12"}},
        BadFile{"cell at INT_MIN", File("LevelId=\"5\"", Cell("0", "-2147483648")), {"attribute Y", "-20 to 20"}},
        BadFile{"cell beyond the hex", File("LevelId=\"5\"", Cell("12", "12")), {"level 5", "(12, 12)", "X+Y from -20 to 20"}},
        BadFile{"zone 100000", File("LevelId=\"5\" GameZoneSize=\"100000\"", kOneStep),
                {"level 5", "GameZoneSize", "\"100000\"", "0 to 12"}},
        BadFile{"zone 2000000000", File("LevelId=\"5\" GameZoneSize=\"2000000000\"", kOneStep), {"\"2000000000\"", "0 to 12"}},
        BadFile{"zone 13", File("LevelId=\"5\" GameZoneSize=\"13\"", kOneStep), {"\"13\"", "0 to 12"}},
        BadFile{"negative threshold", File("LevelId=\"5\"", "<ChangeSteps><LevelChangeStep ElementsToClean=\"-1\"/></ChangeSteps>"),
                {"level 5", "ElementsToClean", "LevelChangeStep[1]", "\"-1\"", "0 to 1000000"}},
        BadFile{"huge threshold", File("LevelId=\"5\"", "<ChangeSteps><LevelChangeStep ElementsToClean=\"2000000000\"/></ChangeSteps>"),
                {"\"2000000000\"", "0 to 1000000"}},
        BadFile{"fall interval negative", File("LevelId=\"5\" InitialDownTimeInterval=\"-1\"", kOneStep),
                {"level 5", "InitialDownTimeInterval", "\"-1\"", "0 to 60"}},
        BadFile{"fall interval huge", File("LevelId=\"5\" InitialDownTimeInterval=\"1e30\"", kOneStep), {"\"1e30\"", "0 to 60"}},
        BadFile{"negative stars", File("LevelId=\"5\"", kOneStep + "<GoldStarsInfo><TwoStarsPoints>-5</TwoStarsPoints></GoldStarsInfo>"),
                {"level 5", "GoldStarsInfo/TwoStarsPoints", "\"-5\"", "0 to 1000000000"}},
        BadFile{"negative three stars", File("LevelId=\"5\"", kOneStep + "<GoldStarsInfo><ThreeStarsPoints>-1</ThreeStarsPoints></GoldStarsInfo>"),
                {"GoldStarsInfo/ThreeStarsPoints", "\"-1\""}},
        BadFile{"too many levels", ManyLevels(MaxLevels + 1), {"more than 5000 levels"}},
        BadFile{"too many steps", File("LevelId=\"5\"", ManySteps(MaxChangeSteps + 1)), {"level 5", "more than 5000 change steps"}}),
    [](const auto& info) { return CaseName(info); });

// The counterpart of the Ranges cases: zone 12 passes where 13 is refused. The cell (-12, -8) sits
// on two limits at once, with X at its lowest and X+Y at exactly -20.
TEST(LevelFile, TheLimitsThemselvesAreAccepted) {
  const LevelFileResult r = ParseLevelFile(File("LevelId=\"5\" GameZoneSize=\"12\" InitialDownTimeInterval=\"60\"",
                                                Cell("-12", "-8") + "<GoldStarsInfo><TwoStarsPoints>0</TwoStarsPoints></GoldStarsInfo>"));
  ASSERT_TRUE(r.Ok()) << r.error;
  EXPECT_EQ(r.levels[0].GameZoneSize, 12);
  EXPECT_TRUE(ParseLevelFile(ManyLevels(MaxLevels)).Ok());
}

// The nested text takes 37 bytes per level of depth, about 3.7 million in all, which stays under
// the 4194304-byte limit. The refusal therefore has to come from the depth check, and a reader
// that recursed without one could run out of stack.
TEST(LevelFile, RefusesDeepNestingAndHugeText) {
  std::string deep = "<Levels>";
  for (int i = 0; i < 100000; ++i) deep += "<LevelDescription>";
  for (int i = 0; i < 100000; ++i) deep += "</LevelDescription>";
  deep += "</Levels>";
  const LevelFileResult nested = ParseLevelFile(deep);
  EXPECT_FALSE(nested.Ok());
  EXPECT_NE(nested.error.find("nested deeper than 16"), std::string::npos) << nested.error;

  // Over 10 MiB of well-formed levels, more than twice the limit. They also lack change steps and
  // far exceed the level count, so the expected message shows that size is the reason reported
  // ahead of those.
  std::string huge = "<Levels>";
  while (huge.size() < 10u * 1024u * 1024u) huge += "<LevelDescription LevelId=\"1\" /> ";
  huge += "</Levels>";
  const LevelFileResult big = ParseLevelFile(huge);
  EXPECT_FALSE(big.Ok());
  EXPECT_NE(big.error.find("more than the limit of 4194304 bytes"), std::string::npos) << big.error;
}

int Radius(const CellTransform& c) { return c.GetCircleRadius(); }

// Walks the levels in file order. The ids and counters carry over from one level to the next,
// while the cells, thresholds and rings start afresh for each level.
TEST(ShippedLevels, FormAPlayableProgression) {
  const LevelFileResult r = ParseLevelFile(ShippedLevelFile());
  ASSERT_TRUE(r.Ok()) << r.error;
  std::set<int> ids;
  // Starting at -1 makes the first simple level need id 0 and each later one the next number,
  // without gaps.
  int simple = 0, infinite = 0, lastSimpleId = -1;
  for (const LevelDescription& l : r.levels) {
    SCOPED_TRACE("level " + std::to_string(l.LevelId));
    EXPECT_TRUE(ids.insert(l.LevelId).second) << "duplicate id";
    EXPECT_TRUE(l.Name && !l.Name->empty());
    EXPECT_GE(l.GameZoneSize, 5);
    EXPECT_LE(l.GameZoneSize, 8);
    // Fatal, because the checks after the loop index the first step.
    ASSERT_GE(l.ChangeSteps.size(), 1u);
    EXPECT_LE(l.ChangeSteps.size(), 5u);
    // Spans all steps of the level, so a cell added again by a later step counts as a duplicate
    // too.
    std::set<std::pair<int, int>> cells;
    // Thresholds must rise strictly: 0, 10, 20 passes, but 0, 10, 10 fails at the third step. The
    // -1 lets the first step have 0, which is required of it further down.
    int previousThreshold = -1, previousOuter = 0;
    for (size_t i = 0; i < l.ChangeSteps.size(); ++i) {
      const LevelChangeStep& s = l.ChangeSteps[i];
      EXPECT_FALSE(s.ChangeApplied);
      EXPECT_GT(s.ElementsToClean, previousThreshold) << "step " << i;
      previousThreshold = s.ElementsToClean;
      int outer = 0;
      for (const auto& c : s.Changes) {
        EXPECT_EQ(c.Operation, LevelChangeOperation::Add);
        EXPECT_GE(Radius(c.Transform), 1) << "the core cell is not an extension";
        // Two free rings at the rim leave room to play.
        EXPECT_LE(Radius(c.Transform), l.GameZoneSize - 2) << c.Transform.ToString();
        EXPECT_TRUE(cells.insert({c.X(), c.Y()}).second) << "duplicate cell " << c.Transform.ToString();
        outer = std::max(outer, Radius(c.Transform));
      }
      // The first step may be empty, as a single-cell core needs nothing added. Every later step
      // must add cells and reach at least the furthest ring so far: after ring 2, another step in
      // ring 2 passes and one that only reaches ring 1 fails.
      if (i > 0) {
        EXPECT_FALSE(s.Changes.empty()) << "step " << i << " adds nothing";
        EXPECT_GE(outer, previousOuter) << "step " << i << " does not grow outwards";
      }
      previousOuter = std::max(previousOuter, outer);
    }
    EXPECT_EQ(l.ChangeSteps[0].ElementsToClean, 0);
    EXPECT_GT(l.TotalElementsRequired(), 0);
    EXPECT_GT(l.GoldStarsInfo.TwoStarsPoints, 0);
    EXPECT_GT(l.GoldStarsInfo.ThreeStarsPoints, l.GoldStarsInfo.TwoStarsPoints);
    // A seven-cell core is built by the first step: the whole of ring 1.
    const bool sevenCell = l.Core == CoreType::Hexa7_v1 || l.Core == CoreType::Hexa7_v2;
    // Ring 1 of a hex grid has six cells. As duplicates are ruled out above, a count of six means
    // the ring is complete.
    int ring1 = 0;
    for (const auto& c : l.ChangeSteps[0].Changes) ring1 += Radius(c.Transform) == 1;
    if (sevenCell) {
      EXPECT_EQ(ring1, 6);
    }
    if (l.Type == LevelType::Simple) {
      ++simple;
      EXPECT_EQ(infinite, 0) << "endless levels come after the simple ones";
      EXPECT_EQ(l.LevelId, lastSimpleId + 1);
      lastSimpleId = l.LevelId;
    } else {
      ++infinite;
      // Together with the check that no simple level follows an endless one, this puts every
      // endless id above all simple ids.
      EXPECT_GT(l.LevelId, lastSimpleId);
    }
  }
  EXPECT_GE(simple, 26);
  EXPECT_GE(infinite, 2);
  ASSERT_FALSE(r.levels.empty());
  EXPECT_EQ(r.levels[0].LevelId, LevelDescription::TutorialLevelId);
  EXPECT_EQ(r.levels[0].Core, CoreType::Hexa7_v1);
  EXPECT_EQ(r.levels[1].LevelId, LevelDescription::Tutorial2LevelId);
}

// Star thresholds stay within reach: two stars need no more than clearing every required element
// on the outermost ring the level builds towards, at its full worth.
TEST(ShippedLevels, StarThresholdsAreReachable) {
  const LevelFileResult r = ParseLevelFile(ShippedLevelFile());
  ASSERT_TRUE(r.Ok()) << r.error;
  for (const LevelDescription& l : r.levels) {
    // Endless levels are left out of the ceiling, so their stars are checked only by the test
    // above.
    if (l.Type != LevelType::Simple) continue;
    // The ring just outside the furthest cell added by any step, or ring 1 when nothing is added.
    int outer = 1;
    for (const auto& s : l.ChangeSteps)
      for (const auto& c : s.Changes) outer = std::max(outer, Radius(c.Transform) + 1);
    // 6 * outer is the number of cells in that ring. With 100 elements required and cells out to
    // ring 2, outer is 3 and the ceiling is (100 + 18) * 3 * 100 / 1.5 = 23600. The 6.0 makes the
    // whole sum a double, so large thresholds cannot overflow an int.
    const double ceiling = (l.TotalElementsRequired() + 6.0 * outer) * outer * 100.0 / 1.5;
    // Only three stars are compared with the ceiling; two stars are covered through the last
    // check, which keeps them lower.
    EXPECT_LT(l.GoldStarsInfo.ThreeStarsPoints, ceiling) << "level " << l.LevelId;
    // The thresholds come from the simulator's bot (two stars a little under its median, three a
    // little over its 90th percentile): each star asks for more than the one before.
    EXPECT_GT(l.GoldStarsInfo.TwoStarsPoints, 0) << "level " << l.LevelId;
    EXPECT_LT(l.GoldStarsInfo.TwoStarsPoints, l.GoldStarsInfo.ThreeStarsPoints) << "level " << l.LevelId;
  }
}

}  // namespace
}  // namespace Assets::Scripts::Level
