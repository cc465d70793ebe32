// The level-end popup: stores the run's result, shows the header or the almost-done text, the
// level picture, the score and up to three stars, and leaves to the map, a retry or the next
// level, through the rate-us popup when it is due.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/camera.h"
#include "engine/object.h"
#include "engine/sprite.h"
#include "play/game_progress_info.h"
#include "presentation/sprite_identifier.h"

class LevelCompletePopupLogic : public engine::Component {
 public:
  ENGINE_COMPONENT(LevelCompletePopupLogic)
  static constexpr int LevelIconMaxWidth = 500;

  // Scene references.
  engine::Camera* mainCamera = nullptr;
  engine::GameObject* coreTemplate = nullptr;  // a UI image with a rectangle: one hex of the icon
  Assets::Scripts::SpriteIdentifier* spriteIdentifier = nullptr;
  engine::GameObject* canvas = nullptr;         // the canvas frame, for the icon's cell size
  // The stars' looks: an earned and a missed star (their "particle" pictures).
  const engine::Sprite* notAchievedMaterial = nullptr;
  const engine::Sprite* achievedMaterial = nullptr;
  engine::GameObject* rateUs = nullptr;  // the rate-us popup

  // The rate-us hand-over. The play-time controller and the rate-us popup plug in here:
  //   canShowRateUsScreen  -> GameTimeController::CanShowRateUsScreen
  //   rateUsContinueWith   -> RateUsPopupLogic::ContinueWith on `rateUs`
  //   onRateUsPopupShown   -> GameTimeController::OnRateUsPopupShown
  // Left empty, the popup never shows rate-us and leaves at once.
  std::function<bool()> canShowRateUsScreen;
  std::function<void(std::function<void()>)> rateUsContinueWith;
  std::function<void()> onRateUsPopupShown;

  // `timeSpentInGame` is the run's duration in wall-clock ticks.
  void OnLevelComplete(bool completed, const GameProgressInfo& progressInfo, int64_t timeSpentInGame,
                       const std::string& leaderBoardText);
  void OnLevelComplete(bool completed, const std::shared_ptr<GameProgressInfo>& progressInfo, int64_t time,
                       const std::string& leaderBoardText) {
    OnLevelComplete(completed, *progressInfo, time, leaderBoardText);
  }
  void PrepareLevelPopup(bool completed, const GameProgressInfo& progressInfo, int64_t timeSpentInGame,
                         const std::string& leaderboardText);
  static void SetParticlesMaterial(engine::GameObject* star, const engine::Sprite* material);

  // The buttons.
  void GoToLevelSelect();
  void RetryLevel();
  void NextLevel();
  void showRateUs(std::function<void()> continueWith);

  // The player's best points on the level before this run (the controller sets it from the
  // store as the run starts, so it does not matter when this run's own result is stored).
  int bestBeforeRun = 0;
  // The best points stored for a level, 0 when it has none.
  static int BestPoints(int levelId);

  // How many stars the popup showed (0 for a lost level), for the HUD's own tests and tools.
  int ShownStars() const { return shownStars_; }

 private:
  void ShowEndless(bool endless, int points);
  void Leave(std::function<void()> continuation);
  int shownStars_ = 0;
};
