// localStorage behind the engine's store, analytics and leaderboard interfaces (browser build only).
#ifdef __EMSCRIPTEN__
#include "engine/web_store.h"

#include <emscripten.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/context.h"

// clang-format off
EM_JS(int, corefall_ls_available, (), {
  try {
    var k = "corefall-probe";
    // A real write is tried because storage can be present and still refuse it; merely reaching
    // localStorage can throw as well.
    window.localStorage.setItem(k, "1");
    window.localStorage.removeItem(k);
    return 1;
  } catch (e) {
    return 0;
  }
});

// Every entry whose key starts with `prefix`, as a JSON object of key (without the prefix) to value.
EM_JS(char*, corefall_ls_dump, (const char* prefix), {
  var p = UTF8ToString(prefix);
  var out = {};
  try {
    var s = window.localStorage;
    for (var i = 0; i < s.length; i++) {
      var k = s.key(i);
      // Position 0 means the key starts with the prefix. If a later access throws, the entries
      // gathered so far are still returned as valid JSON.
      if (k !== null && k.indexOf(p) === 0) out[k.substring(p.length)] = s.getItem(k);
    }
  } catch (e) {
  }
  var text = JSON.stringify(out);
  var len = lengthBytesUTF8(text) + 1;
  var mem = _malloc(len);
  stringToUTF8(text, mem, len);
  return mem;
});

// One entry as it is now (another tab may have written it); null when there is none.
EM_JS(char*, corefall_ls_get, (const char* key), {
  var v = null;
  try {
    // A missing entry leaves v null and returns 0, while an empty value returns an allocated empty
    // string. The caller must free any non-null result.
    v = window.localStorage.getItem(UTF8ToString(key));
  } catch (e) {
  }
  if (v === null) return 0;
  var len = lengthBytesUTF8(v) + 1;
  var mem = _malloc(len);
  stringToUTF8(v, mem, len);
  return mem;
});

// Returns 0 when the browser throws, as it does when the quota is full, so callers can tell a
// refused write from a stored one.
EM_JS(int, corefall_ls_set, (const char* key, const char* value), {
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(void, corefall_ls_remove, (const char* key), {
  try {
    window.localStorage.removeItem(UTF8ToString(key));
  } catch (e) {
  }
});
// clang-format on

namespace engine {

namespace {
using Json = nlohmann::ordered_json;

// The replace handler swaps invalid UTF-8 for a replacement character; with the default handler
// dump would throw on such text.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json ReadAll(const std::string& prefix) {
  char* raw = corefall_ls_dump(prefix.c_str());
  // Parsing without exceptions gives a discarded value on bad text, which is not an object and so
  // becomes an empty one below. The result owns its strings, so raw can be freed right after.
  Json all = Json::parse(raw, nullptr, false);
  std::free(raw);
  return all.is_object() ? all : Json::object();
}
}  // namespace

// Stored forms: "i:<int>", "f:<float>", "s:<text>".
std::string WebStore::Encode(const StoreValue& value) {
  if (const int* i = std::get_if<int>(&value)) return "i:" + std::to_string(*i);
  if (const float* f = std::get_if<float>(&value)) {
    char buf[32];
    // Nine significant digits are enough to read back the same float: 0.1f is stored as
    // "f:0.100000001".
    std::snprintf(buf, sizeof buf, "f:%.9g", static_cast<double>(*f));
    return buf;
  }
  return "s:" + std::get<std::string>(value);
}

// Checks the two-character tag, then requires the rest to be a complete value of that type. On
// false, out is left as it was. "s:" alone is a valid empty string, and text may itself contain
// colons.
bool WebStore::Decode(const std::string& text, StoreValue& out) {
  if (text.size() < 2 || text[1] != ':') return false;
  const char* first = text.data() + 2;
  const char* last = text.data() + text.size();
  switch (text[0]) {
    case 'i': {
      int v = 0;
      const auto r = std::from_chars(first, last, v);
      // All of the text must be used: "i:" has no digits, "i:12x" stops at the x, and a number
      // beyond int sets ec; each is refused.
      if (first == last || r.ec != std::errc() || r.ptr != last) return false;
      out = v;
      return true;
    }
    case 'f': {
      // from_chars for floats is missing from this libc++: strtof, with the whole text consumed.
      const std::string digits(first, last);
      // strtof by itself would skip leading spaces and accept hexadecimal such as 0x10. The
      // letters allowed here cover exponents, inf and nan.
      if (digits.empty() || digits.find_first_not_of("0123456789+-.eEinfaINFA") != std::string::npos) return false;
      char* end = nullptr;
      const float v = std::strtof(digits.c_str(), &end);
      if (end != digits.c_str() + digits.size()) return false;
      out = v;
      return true;
    }
    case 's': out = std::string(first, last); return true;
    default: return false;
  }
}

// Probes the storage, then loads each entry under the prefix into memory_ and notes its key in
// keys_. Without storage it stops after the probe and the store starts empty.
WebStore::WebStore(std::string prefix) : prefix_(std::move(prefix)) {
  available_ = corefall_ls_available() != 0;
  if (!available_) {
    Ctx().log.Error("Store: the browser's local storage cannot be used; settings and progress are kept in memory "
                    "for this session only");
    return;
  }
  const Json stored = ReadAll(prefix_);
  for (const auto& [key, value] : stored.items()) {
    StoreValue v;
    const std::string text = value.is_string() ? value.get<std::string>() : std::string();
    if (value.is_string() && Decode(text, v)) {
      keys_.push_back(key);
      std::visit([&, k = key](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // Goes to memory_ directly instead of through this class's setters, which would write
        // every loaded value straight back to the browser.
        if constexpr (std::is_same_v<T, int>) memory_.SetInt(k, x);
        else if constexpr (std::is_same_v<T, float>) memory_.SetFloat(k, x);
        else memory_.SetString(k, x);
      }, v);
      continue;
    }
    // Kept aside, never lost: the original text stays readable under the aside key.
    const std::string aside = std::string(AsidePrefix) + prefix_ + key;
    // The copy comes first and the original is removed only once the copy is stored, so a full
    // storage cannot lose the text.
    const bool kept = corefall_ls_set(aside.c_str(), text.c_str()) != 0;
    if (kept) corefall_ls_remove((prefix_ + key).c_str());
    setAside_.push_back(key);
    Ctx().log.Error("Store: the stored value of " + key + " cannot be read" +
                    (kept ? "; it was moved to " + aside + " and the game starts without it"
                          : "; it is ignored for this session"));
  }
}

// The key is noted even when nothing can be stored, so keys_ follows memory_. The first refused
// write sets failed_, which ends later attempts and keeps the error from being logged for each
// change.
void WebStore::Write(const std::string& key, const StoreValue& value) {
  if (std::find(keys_.begin(), keys_.end(), key) == keys_.end()) keys_.push_back(key);
  if (!available_ || failed_) return;
  if (!corefall_ls_set((prefix_ + key).c_str(), Encode(value).c_str())) {
    failed_ = true;
    Ctx().log.Error("Store: cannot write " + key +
                    " to the browser's local storage (full or refused); later changes are kept in memory for this "
                    "session only");
  }
}

void WebStore::SetInt(const std::string& key, int value) {
  // Memory is updated before the browser is tried, so the new value holds for this session even if
  // Write() gives up.
  memory_.SetInt(key, value);
  Write(key, value);
}

void WebStore::SetFloat(const std::string& key, float value) {
  memory_.SetFloat(key, value);
  Write(key, value);
}

void WebStore::SetString(const std::string& key, const std::string& value) {
  memory_.SetString(key, value);
  Write(key, value);
}

// Gives no value when storage is unusable, the entry is missing or its text does not decode; the
// update methods then fall back to memory_.
std::optional<StoreValue> WebStore::ReadNow(const std::string& key) const {
  if (!available_) return std::nullopt;
  char* raw = corefall_ls_get((prefix_ + key).c_str());
  if (!raw) return std::nullopt;
  StoreValue v;
  const bool ok = Decode(raw, v);
  std::free(raw);
  return ok ? std::optional<StoreValue>(v) : std::nullopt;
}

// localStorage is shared by every tab of the page: the read and the write below run in one turn
// of this tab's script, so another tab's value is merged, not overwritten.
std::string WebStore::UpdateString(const std::string& key, const std::function<std::string(const std::string&)>& merge) {
  const auto now = ReadNow(key);
  const std::string current = now && std::holds_alternative<std::string>(*now) ? std::get<std::string>(*now)
                                                                                 : memory_.GetString(key);
  const std::string next = merge(current);
  SetString(key, next);
  return next;
}

int WebStore::UpdateInt(const std::string& key, int defaultValue, const std::function<int(int)>& merge) {
  const auto now = ReadNow(key);
  // A stored int wins over memory_, and a stored value of another type is ignored. If memory_
  // holds 5 but another tab has stored "i:8", a merge that adds 1 stores 9, not 6.
  const int current = now && std::holds_alternative<int>(*now) ? std::get<int>(*now) : memory_.GetInt(key, defaultValue);
  const int next = merge(current);
  SetInt(key, next);
  return next;
}

void WebStore::DeleteKey(const std::string& key) {
  memory_.DeleteKey(key);
  std::erase(keys_, key);
  if (available_) corefall_ls_remove((prefix_ + key).c_str());
}

// Removes the known keys one by one, because clearing localStorage would also wipe entries outside
// this prefix.
void WebStore::DeleteAll() {
  memory_.DeleteAll();
  if (available_)
    for (const std::string& key : keys_) corefall_ls_remove((prefix_ + key).c_str());
  keys_.clear();
}

// Analytics -------------------------------------------------------------------------------------------

WebAnalyticsSink::WebAnalyticsSink(std::string appVersion) : appVersion_(std::move(appVersion)) {
  // A missing key reads as "[]", so a first run gives an empty list and no error; only unreadable
  // text or another JSON type gets logged.
  const Json stored = Json::parse(store_.GetString(Key, "[]"), nullptr, false);
  if (!stored.is_array()) {
    Ctx().log.Error("Analytics: the stored events cannot be read; starting a fresh list");
    return;
  }
  for (const Json& line : stored)
    if (line.is_string()) lines_.push_back(line.get<std::string>());
  while (lines_.size() > MaxLines) lines_.pop_front();
}

void WebAnalyticsSink::Event(const std::string& name, const std::vector<std::pair<std::string, std::string>>& values) {
  Json line;
  // The JSON type keeps insertion order, so each line starts with its time. In values, a repeated
  // name keeps its first place and its last value.
  line["time"] = ticks::ToIsoText(Ctx().wallClock->NowTicks());
  if (!appVersion_.empty()) line["version"] = appVersion_;
  line["event"] = name;
  Json v = Json::object();
  for (const auto& [key, value] : values) v[key] = value;
  line["values"] = std::move(v);
  Append(Dump(line));
}

void WebAnalyticsSink::Property(const std::string& name, const AnalyticsValue& value) {
  Json line;
  line["time"] = ticks::ToIsoText(Ctx().wallClock->NowTicks());
  if (!appVersion_.empty()) line["version"] = appVersion_;
  line["property"] = name;
  // Assigns the held alternative itself, so a number is written as a JSON number and not as text.
  std::visit([&](const auto& x) { line["value"] = x; }, value);
  Append(Dump(line));
}

// The list is bounded by dropping the oldest lines, then stored whole under one key. Each line is
// already JSON text and goes in as a string, which is why the constructor reads strings back.
void WebAnalyticsSink::Append(std::string line) {
  lines_.push_back(std::move(line));
  while (lines_.size() > MaxLines) lines_.pop_front();
  Json all = Json::array();
  for (const std::string& l : lines_) all.push_back(l);
  store_.SetString(Key, Dump(all));
}

// Leaderboards ----------------------------------------------------------------------------------------

WebGameServices::WebGameServices(std::string playerName)
    : player_(playerName.empty() ? std::string("Player") : std::move(playerName)) {
  const Json stored = Json::parse(store_.GetString("boards", "[]"), nullptr, false);
  if (!stored.is_array()) {
    Ctx().log.Error("Scores: the stored leaderboards cannot be read; starting fresh ones");
    return;
  }
  for (const Json& b : stored) {
    if (!b.is_object() || !b.contains("board") || !b["board"].is_string() || !b.contains("scores") ||
        !b["scores"].is_array())
      continue;
    std::vector<long long> scores;
    for (const Json& s : b["scores"])
      if (s.is_number_integer()) scores.push_back(s.get<long long>());
    // Sorting through reverse iterators puts the highest first. The cut below then keeps the best
    // scores, and ReportScore() relies on this order for its binary search.
    std::sort(scores.rbegin(), scores.rend());
    if (scores.size() > MaxScores) scores.resize(MaxScores);
    boards_.emplace_back(b["board"].get<std::string>(), std::move(scores));
  }
  while (boards_.size() > MaxBoards) boards_.erase(boards_.begin());
}

// Takes the board out, inserts the score in order and puts the board back at the end. boards_
// therefore runs from the least to the most recently reported, and trimming at the front drops the
// board that has gone longest without a score.
void WebGameServices::ReportScore(long long score, const std::string& board, std::function<void(bool)> done) {
  if (board.empty()) {
    if (done) done(false);
    return;
  }
  auto it = std::find_if(boards_.begin(), boards_.end(), [&](const auto& b) { return b.first == board; });
  std::vector<long long> scores;
  if (it != boards_.end()) {
    scores = std::move(it->second);
    boards_.erase(it);
  }
  // With descending order, an equal score goes after those already there: 50 into 90, 50, 10 gives
  // 90, 50, 50, 10.
  scores.insert(std::upper_bound(scores.begin(), scores.end(), score, std::greater<>()), score);
  if (scores.size() > MaxScores) scores.resize(MaxScores);
  boards_.emplace_back(board, std::move(scores));
  while (boards_.size() > MaxBoards) boards_.erase(boards_.begin());
  Persist();
  // Called last, so a callback that loads the scores already sees the new list.
  if (done) done(store_.persistent());
}

// Ranks are positions from 1, so equal scores get different ranks. An unknown board gives an empty
// list, and done runs before this returns.
void WebGameServices::LoadScores(const std::string& board, std::function<void(std::vector<LeaderboardScore>)> done) {
  std::vector<LeaderboardScore> out;
  for (const auto& [name, scores] : boards_)
    if (name == board)
      for (size_t i = 0; i < scores.size(); ++i) out.push_back({player_, scores[i], static_cast<int>(i + 1)});
  if (done) done(std::move(out));
}

void WebGameServices::Persist() {
  Json all = Json::array();
  // An array keeps the order of boards_, so which board is dropped next survives a reload.
  for (const auto& [name, scores] : boards_) all.push_back({{"board", name}, {"scores", scores}});
  store_.SetString("boards", Dump(all));
}

}  // namespace engine
#endif
