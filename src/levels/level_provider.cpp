// The level catalogue and the stored results. State lives in the engine context, so a new
// context is a fresh install.
#include "levels/level_provider.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "engine/context.h"
#include "levels/json_helper.h"
#include "levels/level_file.h"

namespace Assets::Scripts::Level {

namespace {

// Numbers are taken only when they fit an int, so a forged value cannot overflow a cast.
int IntMember(const nlohmann::ordered_json& j, const char* name) {
  const auto it = j.find(name);
  if (it == j.end() || it->is_null()) return 0;
  if (it->is_number_integer()) {
    if (it->is_number_unsigned()) {
      const auto v = it->get<unsigned long long>();
      if (v <= static_cast<unsigned long long>(INT_MAX)) return static_cast<int>(v);
    } else {
      const auto v = it->get<long long>();
      if (v >= INT_MIN && v <= INT_MAX) return static_cast<int>(v);
    }
  } else if (it->is_number_float()) {
    const double v = std::trunc(it->get<double>());
    if (v >= INT_MIN && v <= INT_MAX) return static_cast<int>(v);
  }
  throw Assets::Scripts::JsonFormatError(std::string("\"") + name + "\" is not an int: " + it->dump());
}

struct CatalogueState {
  bool initialized = false;
  std::vector<std::shared_ptr<LevelDescription>> loadedLevels;
  std::optional<std::vector<LevelPlayResults>> completedLevels;
  std::shared_ptr<LevelDescription> currentLevel;
  std::string loadError;
  LevelProvider::FileWriter fileWriter;
};

CatalogueState& State() { return engine::Ctx().State<CatalogueState>(); }

// Parsing is a function of the text alone, and the simulator and the tests start a fresh context
// over the same file hundreds of times: the last text's result is kept for the process, and each
// context gets a copy of its own.
LevelFileResult ParseOnce(const std::string& text) {
  static std::mutex lock;
  static std::string lastText;
  static std::optional<LevelFileResult> last;
  const std::lock_guard<std::mutex> hold(lock);
  if (!last || lastText != text) {
    last = ParseLevelFile(text);
    lastText = text;
  }
  return *last;
}

void ReadLevels(CatalogueState& s) {
  s.loadedLevels.clear();
  s.loadError.clear();
  const std::optional<std::string> text = engine::Ctx().resources.LoadText(LevelProvider::filename);
  if (!text) {
    s.loadError = std::string("the level resource \"") + LevelProvider::filename + "\" is missing";
  } else {
    LevelFileResult parsed = ParseOnce(*text);
    if (parsed.Ok()) {
      for (auto& level : parsed.levels) s.loadedLevels.push_back(std::make_shared<LevelDescription>(std::move(level)));
    } else {
      s.loadError = std::string(LevelProvider::filename) + ": " + parsed.error;
    }
  }
  if (!s.loadError.empty()) engine::Ctx().log.Error("No levels can be played: " + s.loadError);
}

CatalogueState& Init() {
  CatalogueState& s = State();
  if (s.initialized) return s;
  s.initialized = true;
  ReadLevels(s);
  for (const auto& level : s.loadedLevels) {
    if (level->LevelId == LevelDescription::Tutorial2LevelId) {
      s.currentLevel = level;
      break;
    }
  }
  return s;
}

std::vector<std::shared_ptr<const LevelDescription>> LevelsOfType(LevelType type) {
  std::vector<std::shared_ptr<const LevelDescription>> out;
  for (const auto& level : Init().loadedLevels)
    if (level->Type == type) out.push_back(level);
  return out;
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const LevelPlayResults& r) {
  j = nlohmann::ordered_json::object();
  j["LevelId"] = r.LevelId;
  j["PointsCollected"] = r.PointsCollected;
  j["HexesCleaned"] = r.HexesCleaned;
  j["Completed"] = r.Completed;
}

void from_json(const nlohmann::ordered_json& j, LevelPlayResults& r) {
  if (!j.is_object()) throw Assets::Scripts::JsonFormatError("a result is not an object: " + j.dump());
  r.LevelId = IntMember(j, "LevelId");
  r.PointsCollected = IntMember(j, "PointsCollected");
  r.HexesCleaned = IntMember(j, "HexesCleaned");
  const auto c = j.find("Completed");
  if (c == j.end() || c->is_null())
    r.Completed = false;
  else if (c->is_boolean())
    r.Completed = c->get<bool>();
  else
    throw Assets::Scripts::JsonFormatError("\"Completed\" is not true or false: " + c->dump());
}

LevelDescription LevelProvider::ActiveLevel() {
  const CatalogueState& s = Init();
  if (!s.currentLevel) throw std::logic_error("No active level!");
  return s.currentLevel->Clone();
}

bool LevelProvider::HasActiveLevel() { return Init().currentLevel != nullptr; }

void LevelProvider::SetActiveLevel(int levelId) {
  CatalogueState& s = Init();
  for (const auto& level : s.loadedLevels) {
    if (level->LevelId == levelId) {
      s.currentLevel = level;
      return;
    }
  }
  throw std::invalid_argument("Level not found!");
}

std::vector<std::shared_ptr<const LevelDescription>> LevelProvider::SimpleLevels() {
  return LevelsOfType(LevelType::Simple);
}

std::vector<std::shared_ptr<const LevelDescription>> LevelProvider::InfinityLevels() {
  return LevelsOfType(LevelType::Infinite);
}

const std::vector<LevelPlayResults>& LevelProvider::CompletedLevelsResults() {
  CatalogueState& s = Init();
  if (s.completedLevels) return *s.completedLevels;
  auto& store = *engine::Ctx().store;
  const std::string text = store.GetString(completedLevelsStorageKey, "");
  try {
    s.completedLevels = JsonHelper::FromJson<LevelPlayResults>(text).value_or(std::vector<LevelPlayResults>{});
  } catch (const JsonFormatError& e) {
    // Only this catalogue writes the value, so it is damaged. Set it aside rather than fail every
    // later read or overwrite it with the next result.
    store.SetString(unreadableResultsKey, text);
    store.DeleteKey(completedLevelsStorageKey);
    store.Save();
    engine::Ctx().log.Error(std::string("The stored level results under \"") + completedLevelsStorageKey +
                            "\" are unreadable (" + e.what() + "); the text is kept under \"" +
                            unreadableResultsKey + "\" and play goes on with no results");
    s.completedLevels = std::vector<LevelPlayResults>{};
  }
  return *s.completedLevels;
}

namespace {

// Each best is kept by itself: points and count may come from different runs.
void MergeResult(std::vector<LevelPlayResults>& list, const LevelPlayResults& result) {
  for (auto& stored : list) {
    if (stored.LevelId != result.LevelId) continue;
    stored.PointsCollected = std::max(stored.PointsCollected, result.PointsCollected);
    stored.HexesCleaned = std::max(stored.HexesCleaned, result.HexesCleaned);
    stored.Completed = stored.Completed || result.Completed;
    return;
  }
  list.push_back(result);
}

}  // namespace

void LevelProvider::SaveCompletedLevelResult(const LevelPlayResults& result) {
  CompletedLevelsResults();
  auto& list = *State().completedLevels;
  MergeResult(list, result);
  // Merged with the stored list as it is now: another copy of the game on the same saves may
  // have stored levels of its own since this one read it.
  engine::Ctx().store->UpdateString(completedLevelsStorageKey, [&](const std::string& stored) {
    if (!stored.empty()) {
      try {
        for (const auto& other : JsonHelper::FromJson<LevelPlayResults>(stored).value_or(std::vector<LevelPlayResults>{}))
          MergeResult(list, other);
      } catch (const JsonFormatError&) {
        // Read at start-up it was set aside; written since by something else, it is replaced.
      }
    }
    return JsonHelper::ToJson(list);
  });
}

void LevelProvider::UpdateCurrentLevel(const std::function<void(LevelDescription&)>& action) {
  CatalogueState& s = Init();
  if (s.currentLevel && action) action(*s.currentLevel);
}

void LevelProvider::LoadLevels() { ReadLevels(Init()); }

const std::string& LevelProvider::LoadError() { return Init().loadError; }

void LevelProvider::SetFileWriter(FileWriter writer) { State().fileWriter = std::move(writer); }

std::string LevelProvider::SaveLevels(const std::vector<LevelDescription>& levels) {
  const std::string text = WriteLevelFile(levels);
  const CatalogueState& s = State();
  if (!s.fileWriter) {
    engine::Ctx().log.Error(std::string("The level file \"") + filename + "\" was not written: no file writer is set");
  } else if (!s.fileWriter(filename, text)) {
    engine::Ctx().log.Error(std::string("The level file \"") + filename + "\" could not be written");
  }
  return text;
}

}  // namespace Assets::Scripts::Level
