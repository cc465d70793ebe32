// Play time since the rate-us popup last showed, whether it may show again, and when the share
// and review energy offers are available again. Everything lives in the store.
#pragma once
#include <string>

#include "services/time_span.h"

namespace Assets::Scripts {

class GameTimeController {
 public:
  static constexpr const char* _canRateKey = "canRateAppKey";
  static constexpr const char* _inGameSinceLastRateUsPopupKey = "inGameSinceLastRateUsPopupKey";
  static constexpr const char* _shareRewardKey = "purchaseByShareKey";
  static constexpr const char* _reviewRewardKey = "purchaseByReviewKey";
  static constexpr TimeSpan RatePopupShowInterval = TimeSpan::FromMinutes(int64_t{15});
  static constexpr TimeSpan ShareRewardInterval = TimeSpan::FromDays(7);
  static constexpr TimeSpan ReviewRewardInterval = TimeSpan::FromDays(300);

  // The class-level values, read from the store on first use. A restart of the game is a fresh
  // one of these over the same store.
  struct ClassState {
    ClassState();
    bool _canRate = true;
    TimeSpan _inGameSinceLastRateUsPopup;
  };

  // Adds one level run's wall-clock duration.
  static void TimeSpentInGame(TimeSpan time);
  static bool CanShowRateUsScreen();
  static void OnRateUsPopupShown();
  static void NeverShowRateUsAgain();
  // Never asks again and opens the store page.
  static void RateUs();
  static TimeSpan InGameSinceLastRateUsPopup();

  static bool CanRewardShare();
  static void OnShareRewarded();
  static bool CanRewardReview();
  static void OnReviewRewarded();

 private:
  static ClassState& State();
  static void SetCanRateState(bool canRate);
  static TimeSpan GetTimeSpanFromKey(const std::string& key);
  static void SaveTime(const std::string& key, TimeSpan time);
  static bool OfferAvailable(const std::string& key);
  static void OfferTaken(const std::string& key, TimeSpan interval);
};

}  // namespace Assets::Scripts
