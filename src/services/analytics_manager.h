// The one gateway to the analytics service: events with string parameters and profile
// attributes, under fixed wire names, and the running totals of counted attributes.
#pragma once
#include <map>
#include <string>

namespace Assets::Scripts {

class AnalyticsManager {
 public:
  // The wire carries each member's name exactly as written.
  enum class EventTypes {
    TutorialComplete,
    TutorialStart,
    LevelStart,
    LevelComplete,
    LevelFail,
    BombClicked,
    ElementRotated,
    EnergyClicked,
    LevelStartEnergyFailed,
    PurchaseByFree,
    FirstOpen,
    SessionsStart,
    AdStart,
    AdComplete,
    AdSuspend,
    AdFail,
    CircleCleaned,
  };
  enum class ParameterType { LevelId, ShapeType, PurchaseType, TutorialType, ItemType, Action, Error, Source, CircleSize };
  enum class UserProperties { LastOpenedLvl, PlayedTimes, Sound, Music };

  // At most one value per parameter; sent in the parameters' declared order.
  using EventParameters = std::map<ParameterType, std::string>;

  // Key prefix of the stored running totals ("Profile" + property name).
  static constexpr const char* ProfileKeyPrefix = "Profile";

  static void ReportEvent(EventTypes eventType, const EventParameters& eventParameters = {});
  static void SetUserPropertyString(UserProperties userProperty, const std::string& val);
  static void SetUserPropertyBool(UserProperties userProperty, bool val);
  static void SetUserPropertyInt(UserProperties userProperty, int val);
  // Adds `delta` to the stored total and sends the new total as a number.
  static void IncreaseUserProperty(UserProperties userProperty, int delta);

  static const char* Name(EventTypes e);
  static const char* Name(ParameterType p);
  static const char* Name(UserProperties p);
};

}  // namespace Assets::Scripts
