// Keeping the run in progress in the store.
#include "play/run_store.h"

#include "engine/base64.h"
#include "engine/context.h"
#include "levels/level_provider.h"
#include "play/game_controller.h"
#include "services/analytics_manager.h"

namespace journal {

using Assets::Scripts::AnalyticsManager;

// Keeps one unfinished run under a single store key, as the base64 text of its encoded journal.
// Save overwrites it, Pending decodes it and drops what cannot be continued, and Decline records
// the run as lost before clearing it.
void RunStore::Save(const GameController& controller) {
  engine::KeyValueStore& store = *engine::Ctx().store;
  if (controller.m_journal.ended != JournalEnd::No) {
    Clear();
    return;
  }
  store.SetString(Key, engine::Base64Encode(controller.m_journal.Encode()));
  store.Save();
}

void RunStore::Clear() {
  engine::KeyValueStore& store = *engine::Ctx().store;
  // Without a kept run nothing is written.
  if (!store.HasKey(Key)) return;
  store.DeleteKey(Key);
  store.Save();
}

std::optional<RunJournal> RunStore::Pending() {
  engine::KeyValueStore& store = *engine::Ctx().store;
  if (!store.HasKey(Key)) return std::nullopt;
  const std::optional<std::string> bytes = engine::Base64Decode(store.GetString(Key));
  JournalReadResult read = bytes ? DecodeJournal(*bytes) : JournalReadResult{};
  // A default JournalReadResult counts as Ok, so failed base64 needs its own test.
  if (!bytes || !read.Ok()) {
    engine::Ctx().log.Error("The kept run does not read (" + (bytes ? read.message : std::string("not base64")) +
                            "); it is dropped");
    Clear();
    return std::nullopt;
  }
  if (read.journal.ended != JournalEnd::No) {
    Clear();
    return std::nullopt;
  }
  return std::move(read.journal);
}

void RunStore::Decline(const RunJournal& run) {
  using Assets::Scripts::Level::LevelProvider;
  // Clamped before narrowing: 3,000,000,000 becomes 2,147,483,647.
  const int score = static_cast<int>(std::min<int64_t>(run.score, INT32_MAX));
  // A failed save is only logged, so that the run is still cleared below and not offered again.
  try {
    LevelProvider::SaveCompletedLevelResult({run.levelId, score, 0, false});
  } catch (const std::exception& e) {
    engine::Ctx().log.Error(std::string("The declined run's result was not stored: ") + e.what());
  }
  AnalyticsManager::ReportEvent(AnalyticsManager::EventTypes::LevelFail,
                                {{AnalyticsManager::ParameterType::LevelId, std::to_string(run.levelId)}});
  Clear();
}

}  // namespace journal
