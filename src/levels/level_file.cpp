// The level file reader and writer (pugixml). Numbers use the invariant XML forms whatever the
// process locale: integers and decimals are parsed with std::from_chars and written with
// std::to_chars.
#include "levels/level_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "board/board_limits.h"
#include "engine/float_chars.h"

namespace Assets::Scripts::Level {

namespace {

// Thrown inside the reader; caught once at the top and turned into the result's error text.
struct FileError {
  // Must never be left empty: LevelFileResult::Ok() takes an empty error for success, so a failure
  // thrown without text would look like a file that was read.
  std::string message;
};

// These name tables serve both directions: ParseEnum looks a name up when reading and NameOf looks
// a value up when writing. An enumeration member added without a row here could not be read, and
// NameOf would write it under the name in the table's first row.
constexpr std::array<std::pair<std::string_view, LevelType>, 2> kLevelTypes{{
    {"Simple", LevelType::Simple},
    {"Infinite", LevelType::Infinite},
}};
constexpr std::array<std::pair<std::string_view, CoreType>, 4> kCoreTypes{{
    {"Hexa1_v1", CoreType::Hexa1_v1},
    {"Hexa1_v2", CoreType::Hexa1_v2},
    {"Hexa7_v1", CoreType::Hexa7_v1},
    {"Hexa7_v2", CoreType::Hexa7_v2},
}};
constexpr std::array<std::pair<std::string_view, SkinType>, 4> kSkinTypes{{
    {"Turq", SkinType::Turq},
    {"Black", SkinType::Black},
    {"Green", SkinType::Green},
    {"Blue", SkinType::Blue},
}};
constexpr std::array<std::pair<std::string_view, LevelChangeOperation>, 2> kOperations{{
    {"Add", LevelChangeOperation::Add},
    {"Remove", LevelChangeOperation::Remove},
}};

template <class E, std::size_t N>
std::string_view NameOf(const std::array<std::pair<std::string_view, E>, N>& table, E value) {
  for (const auto& [name, v] : table)
    if (v == value) return name;
  return table[0].first;  // not reachable for the enumerations' own members
}

// Lists the accepted names for an error message, in table order: kLevelTypes gives "Simple,
// Infinite".
template <class E, std::size_t N>
std::string NamesOf(const std::array<std::pair<std::string_view, E>, N>& table) {
  std::string names;
  for (const auto& [name, v] : table) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

// XML whitespace around a number or boolean is not part of its value.
std::string_view TrimXml(std::string_view s) {
  // The four characters XML counts as whitespace, spelled out because std::isspace follows the
  // locale and also takes characters such as the vertical tab.
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a whole int or nothing. std::from_chars accepts no leading plus, so one is dropped first:
// " +12 " gives 12.
std::optional<int> ParseInt(std::string_view raw) {
  std::string_view s = TrimXml(raw);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  int value = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The conversion must use up the text as well as succeed. "1.5" converts to 1 but stops at the
  // point, so it is refused, and a number beyond the int range comes back with an error code.
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

// A finite decimal number: optional sign, digits with an optional point, optional exponent.
std::optional<float> ParseFloat(std::string_view raw) {
  // The shape is checked by hand before converting, because from_chars by itself also reads words
  // such as "inf" and "nan". They hold no digit where one is expected and are refused here.
  std::string_view s = TrimXml(raw);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  // Digits on both sides of the point go into one count, so ".5" and "5." are numbers while "."
  // alone is not.
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    // An exponent mark needs at least one digit after it. Otherwise "1e" would pass the scan, and
    // from_chars would convert only the "1".
    if (expDigits == 0) return std::nullopt;
  }
  // Anything left over refuses the text, so "1,5" fails at the comma whatever decimal separator
  // the locale uses.
  if (i != s.size()) return std::nullopt;
  // from_chars takes no '+' in the exponent's place either way; it does take "e+5".
  float value = 0;
  const auto [ptr, ec] = engine::FloatFromChars(s.data(), s.data() + s.size(), value);
  // The right shape does not ensure a value that fits: "1e99" passes the scan above but is too
  // large for a float.
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

// The spellings are the four XML boolean forms and case matters, so "True" is refused.
std::optional<bool> ParseBool(std::string_view raw) {
  const std::string_view s = TrimXml(raw);
  if (s == "true" || s == "1") return true;
  if (s == "false" || s == "0") return false;
  return std::nullopt;
}

// Compares exactly, with no trimming, unlike the number and boolean parsers: " Simple" with a
// leading space is not found.
template <class E, std::size_t N>
std::optional<E> ParseEnum(const std::array<std::pair<std::string_view, E>, N>& table, std::string_view s) {
  for (const auto& [name, v] : table)
    if (name == s) return v;
  return std::nullopt;
}

// The bad text as it appears in a message: quoted, control characters escaped, long text cut.
std::string Quote(std::string_view s) {
  // Counts bytes of the source text, not of the output. An escaped control character takes four
  // characters, so the quoted result can be longer than 60.
  constexpr std::size_t kMax = 60;
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size() && i < kMax; ++i) {
    // Taken as unsigned because plain char may be signed. Bytes from 0x80 up would then be
    // negative, pass the test for control characters and index the hex digits out of bounds. As it
    // is, they are copied unchanged, and a tab comes out as \x09.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (s.size() > kMax) out += "...";
  out += '"';
  return out;
}

std::size_t LineOf(std::string_view text, std::ptrdiff_t offset) {
  if (offset < 0) return 0;
  const std::size_t end = std::min(text.size(), static_cast<std::size_t>(offset));
  std::size_t line = 1;
  for (std::size_t i = 0; i < end; ++i)
    if (text[i] == '\n') ++line;
  return line;
}

// The text content of a value element: its character data and CDATA, comments skipped.
std::string ElementText(pugi::xml_node node) {
  // The text can be split over several nodes, so the pieces are joined: 1<!-- x -->2 reads as
  // "12". Text inside nested elements is not collected.
  std::string text;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
  return text;
}

// Declared ahead because LevelReader uses it in a range message, while its definition stands with
// the writer's helpers below.
std::string FormatFloat(float value);

// Reads one LevelDescription element; every failure names the level and the place.
class LevelReader {
 public:
  // The label opens each error message of this level. It begins with the one-based position in the
  // file and changes to the id only if that reads as an int, so a level with a bad LevelId is
  // still identified, for example as "LevelDescription #3".
  LevelReader(pugi::xml_node node, int index) : node_(node) {
    label_ = "LevelDescription #" + std::to_string(index);
    if (const pugi::xml_attribute id = node.attribute("LevelId"))
      if (const auto value = ParseInt(id.value())) label_ = "level " + std::to_string(*value);
  }

  // Attributes may come in any order, and names not listed here are skipped. What the file leaves
  // out keeps the value LevelDescription starts with. Once guards attributes alone: a second
  // ChangeSteps element adds to the same list, and the step limit applies to the sum.
  LevelDescription Read() {
    LevelDescription level;
    std::string seen;
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute()) {
      const std::string_view name = a.name();
      const std::string_view value = a.value();
      if (name == "LevelId") {
        Once(seen, name, "");
        level.LevelId = Int(value, "", name);
      } else if (name == "LeaderboardId") {
        Once(seen, name, "");
        // An attribute that is present but empty sets an empty string, which differs from an
        // absent one. WriteLevelFile keeps that difference.
        level.LeaderboardId = std::string(value);
      } else if (name == "Name") {
        Once(seen, name, "");
        level.Name = std::string(value);
      } else if (name == "Type") {
        Once(seen, name, "");
        level.Type = Enum(kLevelTypes, value, "", name, "LevelType");
      } else if (name == "GameZoneSize") {
        Once(seen, name, "");
        // 0 is the format's default for a level that names no size, so it is taken when written too.
        level.GameZoneSize = Int(value, "", name, 0, MaxGameZoneSize,
                                 "(the board holds zones of up to " + std::to_string(MaxGameZoneSize) + " rings)");
      } else if (name == "Core") {
        Once(seen, name, "");
        level.Core = Enum(kCoreTypes, value, "", name, "CoreType");
      } else if (name == "Skin") {
        Once(seen, name, "");
        level.Skin = Enum(kSkinTypes, value, "", name, "SkinType");
      } else if (name == "InitialDownTimeInterval") {
        Once(seen, name, "");
        const auto f = ParseFloat(value);
        if (!f) Fail("", name, value, "is not a decimal number (a point as separator) in the float range");
        if (!(*f >= MinFallInterval && *f <= MaxFallInterval))
          Fail("", name, value, "is outside the allowed range " + FormatFloat(MinFallInterval) + " to " +
                                    FormatFloat(MaxFallInterval) + " (seconds per cell)");
        level.InitialDownTimeInterval = *f;
      }
    }
    for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
      // Text and other nodes between the elements carry no data in this format and are passed
      // over.
      if (child.type() != pugi::node_element) continue;
      const std::string_view name = child.name();
      if (name == "ChangeSteps") {
        ReadSteps(child, level.ChangeSteps);
      } else if (name == "ElementPriceAtRadius") {
        int n = 0;
        for (pugi::xml_node item = child.first_child(); item; item = item.next_sibling()) {
          if (item.type() != pugi::node_element || std::string_view(item.name()) != "int") continue;
          // The number counts the "int" elements alone, from one, so a bad third price is reported
          // at ElementPriceAtRadius/int[3] even if other elements stand between.
          const std::string where = "ElementPriceAtRadius/int[" + std::to_string(++n) + "]";
          // Int takes a view of the temporary string from ElementText. That string lives until the
          // end of the full statement, which covers the message built on failure.
          level.ElementPriceAtRadius.push_back(Int(ElementText(item), where, {}));
        }
      } else if (name == "GoldStarsInfo") {
        for (pugi::xml_node item = child.first_child(); item; item = item.next_sibling()) {
          if (item.type() != pugi::node_element) continue;
          const std::string_view itemName = item.name();
          if (itemName == "TwoStarsPoints")
            level.GoldStarsInfo.TwoStarsPoints = Int(ElementText(item), "GoldStarsInfo/TwoStarsPoints", {}, 0, MaxStarPoints);
          else if (itemName == "ThreeStarsPoints")
            level.GoldStarsInfo.ThreeStarsPoints =
                Int(ElementText(item), "GoldStarsInfo/ThreeStarsPoints", {}, 0, MaxStarPoints);
        }
      }
    }
    // The board lays a level out from its first step; a level without one cannot be played.
    if (level.ChangeSteps.empty()) throw FileError{label_ + ": the level has no change steps"};
    return level;
  }

 private:
  void ReadSteps(pugi::xml_node list, std::vector<LevelChangeStep>& steps) {
    for (pugi::xml_node s = list.first_child(); s; s = s.next_sibling()) {
      if (s.type() != pugi::node_element || std::string_view(s.name()) != "LevelChangeStep") continue;
      // Tested before the step is read, so the step limit itself is allowed and the next step
      // stops the file without being parsed.
      if (steps.size() >= static_cast<std::size_t>(MaxChangeSteps))
        throw FileError{label_ + ": more than " + std::to_string(MaxChangeSteps) + " change steps"};
      // A step joins the list only once it is complete, so the current size plus one is the
      // one-based position of the step being read. ReadChanges numbers its changes in the same
      // way.
      const std::string where = "ChangeSteps/LevelChangeStep[" + std::to_string(steps.size() + 1) + "]";
      LevelChangeStep step;
      // Starts afresh for each step, since a name may be given once per element, not once per
      // file.
      std::string seen;
      for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute()) {
        if (std::string_view(a.name()) != "ElementsToClean") continue;
        Once(seen, a.name(), where);
        step.ElementsToClean = Int(a.value(), where, a.name(), 0, MaxElementsToClean);
      }
      for (pugi::xml_node c = s.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view name = c.name();
        if (name == "ChangeApplied") {
          const std::string text = ElementText(c);
          const auto b = ParseBool(text);
          // An empty attribute name makes Fail describe the place as an element. Fail does not
          // return, so the value below is present.
          if (!b) Fail(where + "/ChangeApplied", {}, text, "is not true or false");
          step.ChangeApplied = *b;
        } else if (name == "Changes") {
          ReadChanges(c, where + "/Changes", step.Changes);
        }
      }
      steps.push_back(std::move(step));
    }
  }

  void ReadChanges(pugi::xml_node list, const std::string& path, std::vector<LevelElementChangeInfo>& changes) {
    for (pugi::xml_node e = list.first_child(); e; e = e.next_sibling()) {
      if (e.type() != pugi::node_element || std::string_view(e.name()) != "LevelElementChangeInfo") continue;
      if (changes.size() >= static_cast<std::size_t>(MaxChangesPerStep))
        throw FileError{label_ + ": " + path + " has more than " + std::to_string(MaxChangesPerStep) + " changes"};
      const std::string where = path + "/LevelElementChangeInfo[" + std::to_string(changes.size() + 1) + "]";
      LevelElementChangeInfo change;
      std::string seen;
      for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        if (name == "Operation") {
          Once(seen, name, where);
          change.Operation = Enum(kOperations, a.value(), where, name, "LevelChangeOperation");
        } else if (name == "X") {
          Once(seen, name, where);
          change.SetX(Int(a.value(), where, name, -BoardStoreRadiusX, BoardStoreRadiusX, CellRange()));
        } else if (name == "Y") {
          Once(seen, name, where);
          change.SetY(Int(a.value(), where, name, -BoardStoreRadiusY, BoardStoreRadiusY, CellRange()));
        }
      }
      // The cell is judged as a pair once the attributes have been read, because they may come in
      // either order and one may be missing. Each coordinate can be in its own range while the
      // cell is not: X and Y both at their largest value exceed the limit on X+Y that CellRange
      // states.
      if (!InBoardStore(change.X(), change.Y()))
        throw FileError{label_ + ": element " + where + ": the cell (" + std::to_string(change.X()) + ", " +
                        std::to_string(change.Y()) + ") is outside the board " + CellRange()};
      changes.push_back(change);
    }
  }

  // The XML parser keeps repeated attributes; the format names each once.
  void Once(std::string& seen, std::string_view name, const std::string& where) {
    // The bars on both sides make the search match whole names, so a name contained in a longer
    // one is no repeat. After LevelId and Name the string is "|LevelId||Name|". Callers ask before
    // they store a value; otherwise a second attribute would silently replace the first.
    const std::string key = "|" + std::string(name) + "|";
    if (seen.find(key) != std::string::npos) {
      std::string place = where.empty() ? std::string() : " of " + where;
      throw FileError{label_ + ": attribute " + std::string(name) + place + " is given twice"};
    }
    seen += key;
  }

  // Pass an empty attribute name when the text comes from an element; where must then name that
  // element.
  int Int(std::string_view text, const std::string& where, std::string_view attribute) {
    const auto v = ParseInt(text);
    if (!v) Fail(where, attribute, text, "is not an int");
    return *v;
  }
  int Int(std::string_view text, const std::string& where, std::string_view attribute, int lo, int hi,
          const std::string& why = "") {
    const int v = Int(text, where, attribute);
    // Both bounds are allowed values. An ElementsToClean of 1000001 in the first step of level 5
    // gives: level 5: attribute ElementsToClean of ChangeSteps/LevelChangeStep[1]: "1000001" is
    // outside the allowed range 0 to 1000000.
    if (v < lo || v > hi)
      Fail(where, attribute, text,
           "is outside the allowed range " + std::to_string(lo) + " to " + std::to_string(hi) + (why.empty() ? "" : " " + why));
    return v;
  }
  // Made once: every cell of the file passes it along, for the message of a cell out of range.
  static const std::string& CellRange() {
    static const std::string text = [] {
      const std::string x = std::to_string(BoardStoreRadiusX), y = std::to_string(BoardStoreRadiusY);
      return "(the board holds cells with X from -" + x + " to " + x + ", Y from -" + y + " to " + y +
             " and X+Y from -" + y + " to " + y + ")";
    }();
    return text;
  }

  template <class E, std::size_t N>
  E Enum(const std::array<std::pair<std::string_view, E>, N>& table, std::string_view text,
         const std::string& where, std::string_view attribute, const char* type) {
    const auto v = ParseEnum(table, text);
    // The message lists what would have been accepted, for example: "Red" is not a SkinType (Turq,
    // Black, Green, Blue).
    if (!v) Fail(where, attribute, text, std::string("is not a ") + type + " (" + NamesOf(table) + ")");
    return *v;
  }

  // "level 5: attribute X of ChangeSteps/LevelChangeStep[1]/...: "1.5" is not an int"
  [[noreturn]] void Fail(const std::string& where, std::string_view attribute, std::string_view text,
                         const std::string& what) {
    std::string place;
    // An attribute of LevelDescription itself comes with an empty where, and the " of ..." part is
    // dropped because the label already names the level.
    if (!attribute.empty()) {
      place = "attribute " + std::string(attribute);
      if (!where.empty()) place += " of " + where;
    } else {
      place = "element " + where;
    }
    throw FileError{label_ + ": " + place + ": " + Quote(text) + " " + what};
  }

  // A handle into the document's tree that owns nothing, so the xml_document must outlive the
  // reader.
  pugi::xml_node node_;
  std::string label_;
};

// Walks the tree without recursion so that depth itself cannot exhaust the stack.
void CheckDepth(const pugi::xml_document& doc, std::string_view text) {
  // Visits the nodes in document order, with the root element at depth 1. It goes down to a first
  // child when there is one, otherwise climbs until a node has a next sibling and moves there. In
  // <a><b/><c/></a> the depths run 1, 2, 2, and then the climb from c ends the walk.
  int depth = 0;
  pugi::xml_node cur = doc.first_child();
  if (cur) depth = 1;
  while (cur) {
    // Only elements are held to the limit. With a limit of 16, the text inside a sixteenth nested
    // element sits at depth 17 and passes, while an element there is refused.
    if (cur.type() == pugi::node_element && depth > MaxLevelFileDepth) {
      throw FileError{"elements are nested deeper than " + std::to_string(MaxLevelFileDepth) + " levels (line " +
                      std::to_string(LineOf(text, cur.offset_debug())) + ")"};
    }
    if (pugi::xml_node child = cur.first_child()) {
      cur = child;
      ++depth;
      continue;
    }
    while (cur && !cur.next_sibling()) {
      cur = cur.parent();
      --depth;
      // Back at the document node nothing is left to visit, and the null node ends this loop and
      // the outer one.
      if (cur == doc) cur = pugi::xml_node();
    }
    if (cur) cur = cur.next_sibling();
  }
}

std::string FormatFloat(float value) {
  char buf[64];
  const auto [ptr, ec] = engine::FloatToChars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return "0";
  // The conversion writes no terminating zero, so the string is built from the start of the buffer
  // and the end pointer it returned. The text has to read back through ParseFloat to the same
  // value, or a level would change when written and read again.
  return std::string(buf, ptr);
}

void SetInt(pugi::xml_attribute a, int v) { a.set_value(std::to_string(v).c_str()); }
// Puts the value in a character data child, which is where ElementText looks for it. pugixml
// copies the string, so callers may pass a temporary.
void SetText(pugi::xml_node n, const std::string& text) { n.append_child(pugi::node_pcdata).set_value(text.c_str()); }

}  // namespace

// All or nothing: the checks run from the whole file down to single values, and the first failure
// ends the reading. A "Levels" root without any level is a success with an empty list.
LevelFileResult ParseLevelFile(std::string_view text) {
  LevelFileResult result;
  try {
    // Comes before parsing because load_buffer makes its own copy of the text and builds a tree
    // from it.
    if (text.size() > MaxLevelFileBytes) {
      throw FileError{"the level file is " + std::to_string(text.size()) + " bytes, more than the limit of " +
                      std::to_string(MaxLevelFileBytes) + " bytes"};
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    // On an error pugixml leaves the part it read in the tree; none of it is used.
    if (!parsed) {
      const std::size_t end = std::min(text.size(), static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0)));
      std::size_t column = 1;
      for (std::size_t i = end; i > 0 && text[i - 1] != '\n'; --i) ++column;
      throw FileError{"not a well-formed XML document: " + std::string(parsed.description()) + " at line " +
                      std::to_string(LineOf(text, parsed.offset)) + ", column " + std::to_string(column)};
    }
    // Runs before the levels are read, so too deep a nesting is refused even inside elements that
    // LevelReader would skip.
    CheckDepth(doc, text);
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "Levels")
      throw FileError{"the root element is " + Quote(root.name()) + ", expected \"Levels\""};
    int index = 0;
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
      if (n.type() != pugi::node_element || std::string_view(n.name()) != "LevelDescription") continue;
      // At this point index is the number of levels already read, so exactly MaxLevels are
      // accepted and the next one refuses the file.
      if (index >= MaxLevels) throw FileError{"the file holds more than " + std::to_string(MaxLevels) + " levels"};
      result.levels.push_back(LevelReader(n, ++index).Read());
    }
  } catch (const FileError& e) {
    // Levels read before the failure are dropped too, since callers rely on a refused file giving
    // none; the fuzz target aborts otherwise.
    result.levels.clear();
    result.error = e.message;
  } catch (const std::bad_alloc&) {
    // Covers strings and vectors that fail to grow. When pugixml itself runs short while parsing,
    // it reports that through the parse result instead.
    result.levels.clear();
    result.error = "out of memory while reading the level file";
  }
  return result;
}

// Builds the tree in the order the format declares and then prints it. The values are not checked
// here, so the text reads back through ParseLevelFile only if the levels keep to the reader's
// limits, including at least one change step per level.
std::string WriteLevelFile(const std::vector<LevelDescription>& levels) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  pugi::xml_node root = doc.append_child("Levels");
  for (const LevelDescription& level : levels) {
    pugi::xml_node n = root.append_child("LevelDescription");
    SetInt(n.append_attribute("LevelId"), level.LevelId);
    // A null string is left out; an empty one is kept.
    if (level.LeaderboardId) n.append_attribute("LeaderboardId").set_value(level.LeaderboardId->c_str());
    if (level.Name) n.append_attribute("Name").set_value(level.Name->c_str());
    // NameOf returns a view, which does not promise a terminating zero; the std::string in between
    // supplies the one set_value needs.
    n.append_attribute("Type").set_value(std::string(NameOf(kLevelTypes, level.Type)).c_str());
    SetInt(n.append_attribute("GameZoneSize"), level.GameZoneSize);
    n.append_attribute("Core").set_value(std::string(NameOf(kCoreTypes, level.Core)).c_str());
    n.append_attribute("Skin").set_value(std::string(NameOf(kSkinTypes, level.Skin)).c_str());
    n.append_attribute("InitialDownTimeInterval").set_value(FormatFloat(level.InitialDownTimeInterval).c_str());

    pugi::xml_node steps = n.append_child("ChangeSteps");
    for (const LevelChangeStep& step : level.ChangeSteps) {
      pugi::xml_node s = steps.append_child("LevelChangeStep");
      SetInt(s.append_attribute("ElementsToClean"), step.ElementsToClean);
      // This flag is a child element while ElementsToClean is an attribute, and ReadSteps looks
      // for each in that place alone.
      SetText(s.append_child("ChangeApplied"), step.ChangeApplied ? "true" : "false");
      pugi::xml_node changes = s.append_child("Changes");
      for (const LevelElementChangeInfo& c : step.Changes) {
        pugi::xml_node e = changes.append_child("LevelElementChangeInfo");
        e.append_attribute("Operation").set_value(std::string(NameOf(kOperations, c.Operation)).c_str());
        SetInt(e.append_attribute("X"), c.X());
        SetInt(e.append_attribute("Y"), c.Y());
      }
    }
    // Written even when there are no prices; the empty element reads back as an empty list.
    pugi::xml_node prices = n.append_child("ElementPriceAtRadius");
    for (int p : level.ElementPriceAtRadius) SetText(prices.append_child("int"), std::to_string(p));
    pugi::xml_node stars = n.append_child("GoldStarsInfo");
    SetText(stars.append_child("TwoStarsPoints"), std::to_string(level.GoldStarsInfo.TwoStarsPoints));
    SetText(stars.append_child("ThreeStarsPoints"), std::to_string(level.GoldStarsInfo.ThreeStarsPoints));
  }
  std::ostringstream out;
  // The tree already has its own declaration node, so pugixml adds no second one. Saving also
  // escapes characters such as & in names, and parsing turns them back.
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

}  // namespace Assets::Scripts::Level
