// The bomb button: replaces the falling shape by a bomb while bombs are left, and once per run
// offers one more bomb for watching a rewarded video.
#pragma once
#include <memory>
#include <optional>

#include "engine/object.h"
#include "engine/services.h"
#include "engine/ui.h"

class GameController;
class GameProgressInfo;

class BombsLeftToUse : public engine::Component {
 public:
  ENGINE_COMPONENT(BombsLeftToUse)
  static constexpr const char* Placement = "rewardedVideo";

  GameController* m_controller = nullptr;
  std::shared_ptr<GameProgressInfo> progressInfo;
  engine::UiText* m_skipLeftText = nullptr;
  engine::UiImage* m_rewardedVideoIcon = nullptr;
  bool inited = false;
  bool alreadyViewedAd = false;
  // A replay: whether the rewarded video was ready when the run asked, as the journal says.
  std::optional<bool> ForcedAdReady;

  void Start() override;
  void Update() override;

  // The button's handler.
  void UseBomb();
  void AdjustUI();
  bool RewardedAdReady() const;
  void ShowRewardedVideoOfferPopup();
  // The offer popup's accept and decline buttons.
  void ShowAd();
  void JustResume();
  void onRewardedVideoShown(engine::ShowResult result);
  // A request already reported as "Ad not ready" has had its one outcome: the answer only closes
  // the offer and resumes the game, with no bomb.
  void onRewardedVideoShown(engine::ShowResult result, bool notReadyReported);

 private:
  void Progress_OnShapeSkipped();
};
