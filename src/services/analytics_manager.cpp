// Analytics events and profile attributes, handed to the engine's analytics service.
#include "services/analytics_manager.h"

#include <algorithm>
#include <climits>

#include "engine/context.h"

namespace Assets::Scripts {

namespace {
// Turns enum values into wire names and hands events and profile attributes to the analytics
// service of the current engine context, looked up afresh on each send. Names come from tables
// indexed by enum value, so table order and enum order must match. The typed setters meet in
// SendProperty; a counted property first updates its total in the key-value store, then goes out
// through the int setter.
template <size_t N, class E>
const char* Lookup(const char* const (&names)[N], E e) {
  // A negative value becomes a huge size_t, so the single comparison below rejects both ends: with
  // 17 event names, 16 is the last valid index and 17 gives "Unknown".
  const auto i = static_cast<size_t>(e);
  return i < N ? names[i] : "Unknown";
}

void SendProperty(AnalyticsManager::UserProperties p, const engine::AnalyticsValue& v) {
  // Sending never fails the game: without a service there is nobody to tell.
  if (auto* sink = engine::Ctx().services.analytics.get()) sink->Property(AnalyticsManager::Name(p), v);
}
}  // namespace

const char* AnalyticsManager::Name(EventTypes e) {
  // Entry i names the enumerator with value i. The compiler does not check this, so a new member
  // goes at the same position in both lists.
  static constexpr const char* names[] = {
      "TutorialComplete", "TutorialStart",          "LevelStart",     "LevelComplete", "LevelFail",
      "BombClicked",      "ElementRotated",         "EnergyClicked",  "LevelStartEnergyFailed",
      "PurchaseByFree",   "FirstOpen",              "SessionsStart",  "AdStart",       "AdComplete",
      "AdSuspend",        "AdFail",                 "CircleCleaned"};
  return Lookup(names, e);
}

const char* AnalyticsManager::Name(ParameterType p) {
  static constexpr const char* names[] = {"LevelId", "ShapeType", "PurchaseType", "TutorialType", "ItemType",
                                          "Action",  "Error",     "Source",       "CircleSize"};
  return Lookup(names, p);
}

const char* AnalyticsManager::Name(UserProperties p) {
  static constexpr const char* names[] = {"LastOpenedLvl", "PlayedTimes", "Sound", "Music"};
  return Lookup(names, p);
}

void AnalyticsManager::ReportEvent(EventTypes eventType, const EventParameters& eventParameters) {
  std::vector<std::pair<std::string, std::string>> values;
  values.reserve(eventParameters.size());
  // The map iterates in enum order, whatever order the caller wrote the parameters in.
  for (const auto& [type, value] : eventParameters) values.emplace_back(Name(type), value);
  if (auto* sink = engine::Ctx().services.analytics.get()) sink->Event(Name(eventType), values);
}

void AnalyticsManager::SetUserPropertyString(UserProperties userProperty, const std::string& val) {
  SendProperty(userProperty, val);
}

void AnalyticsManager::SetUserPropertyBool(UserProperties userProperty, bool val) { SendProperty(userProperty, val); }

void AnalyticsManager::SetUserPropertyInt(UserProperties userProperty, int val) {
  SendProperty(userProperty, static_cast<double>(val));
}

void AnalyticsManager::IncreaseUserProperty(UserProperties userProperty, int delta) {
  auto& store = *engine::Ctx().store;
  // The wire name is part of the stored key, as in "ProfilePlayedTimes", so renaming a property
  // restarts its count from 0.
  const std::string key = std::string(ProfileKeyPrefix) + Name(userProperty);
  // Summed wide and clamped: an odd stored total must not overflow.
  const long long sum = static_cast<long long>(store.GetInt(key, 0)) + delta;
  const int total = static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
  store.SetInt(key, total);
  // Saved before sending, so the total advances even with no service present.
  store.Save();
  SetUserPropertyInt(userProperty, total);
}

}  // namespace Assets::Scripts
