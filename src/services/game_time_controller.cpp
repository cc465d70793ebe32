// Rate-us timing and the share and review offer dates.
#include "services/game_time_controller.h"

#include "engine/context.h"
#include "services/game_settings.h"

namespace Assets::Scripts {

// Counts play time towards the rate-us popup and decides whether the share and review offers are
// open. The popup's flag and play time are loaded from the store once, into the context's
// ClassState; each change updates that copy and is saved to the store at once, so a fresh
// ClassState carries on where the last one stopped. The offer dates are not cached: each query
// reads the stored date from which the offer is open again.
GameTimeController::ClassState::ClassState()
    : _canRate(engine::Ctx().store->GetInt(_canRateKey, 1) > 0),
      _inGameSinceLastRateUsPopup(GetTimeSpanFromKey(_inGameSinceLastRateUsPopupKey)) {}

GameTimeController::ClassState& GameTimeController::State() { return engine::Ctx().State<ClassState>(); }

void GameTimeController::TimeSpentInGame(TimeSpan time) {
  ClassState& s = State();
  s._inGameSinceLastRateUsPopup = s._inGameSinceLastRateUsPopup + time;
  SaveTime(_inGameSinceLastRateUsPopupKey, s._inGameSinceLastRateUsPopup);
}

// The comparison is strict: exactly 15 minutes of play is still too short, one tick more is
// enough.
bool GameTimeController::CanShowRateUsScreen() {
  const ClassState& s = State();
  return s._canRate && s._inGameSinceLastRateUsPopup > RatePopupShowInterval;
}

void GameTimeController::OnRateUsPopupShown() {
  State()._inGameSinceLastRateUsPopup = TimeSpan::Zero();
  SaveTime(_inGameSinceLastRateUsPopupKey, TimeSpan::Zero());
}

void GameTimeController::NeverShowRateUsAgain() { SetCanRateState(false); }

// The flag is saved before the store page is opened, so the answer is already kept when the player
// leaves the game.
void GameTimeController::RateUs() {
  SetCanRateState(false);
  engine::Ctx().services.platform->OpenUrl(GameSettings::Current().StorePageUrl());
}

TimeSpan GameTimeController::InGameSinceLastRateUsPopup() { return State()._inGameSinceLastRateUsPopup; }

void GameTimeController::SetCanRateState(bool canRate) {
  State()._canRate = canRate;
  auto& store = *engine::Ctx().store;
  store.SetInt(_canRateKey, canRate ? 1 : 0);
  store.Save();
}

// An absent key is a normal first start and stays silent; unreadable text is logged. Either way
// the count is zero, and the bad text remains stored until the next SaveTime under this key.
TimeSpan GameTimeController::GetTimeSpanFromKey(const std::string& key) {
  const std::string text = engine::Ctx().store->GetString(key, "");
  if (text.empty()) return TimeSpan::Zero();
  TimeSpan t;
  if (!TimeSpan::TryParseConstant(text, t)) {
    engine::Ctx().log.Error("Stored play time under " + key + " is not a time span: \"" + text + "\"; counting from zero");
    return TimeSpan::Zero();
  }
  return t;
}

void GameTimeController::SaveTime(const std::string& key, TimeSpan time) {
  auto& store = *engine::Ctx().store;
  store.SetString(key, time.ToConstantText());
  store.Save();
}

// The offer dates are kept in one culture-free form, so a change of the phone's language or
// region cannot make them unreadable.
bool GameTimeController::OfferAvailable(const std::string& key) {
  const std::string text = engine::Ctx().store->GetString(key, "");
  if (text.empty()) return true;
  int64_t from = 0;
  if (!engine::ticks::FromIsoText(text, from)) {
    engine::Ctx().log.Error("Stored offer date under " + key + " is not a date: \"" + text + "\"; the offer is open");
    return true;
  }
  // The offer opens only after the stored moment has passed, not at that very tick.
  return from < engine::Ctx().wallClock->NowTicks();
}

void GameTimeController::OfferTaken(const std::string& key, TimeSpan interval) {
  auto& store = *engine::Ctx().store;
  // What is stored is the end of the wait, not the day of the reward: a share rewarded on the 1st
  // at noon stores the 8th at noon. A later change of the interval therefore leaves waits already
  // running as they are.
  store.SetString(key, engine::ticks::ToIsoText(engine::Ctx().wallClock->NowTicks() + interval.Ticks));
  store.Save();
}

bool GameTimeController::CanRewardShare() { return OfferAvailable(_shareRewardKey); }
void GameTimeController::OnShareRewarded() { OfferTaken(_shareRewardKey, ShareRewardInterval); }
bool GameTimeController::CanRewardReview() { return OfferAvailable(_reviewRewardKey); }
void GameTimeController::OnReviewRewarded() { OfferTaken(_reviewRewardKey, ReviewRewardInterval); }

}  // namespace Assets::Scripts
