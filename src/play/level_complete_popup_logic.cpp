// The level-end popup.
#include "play/level_complete_popup_logic.h"

#include "engine/context.h"
#include "engine/ui.h"
#include "levels/level_provider.h"
#include "presentation/level_icon_constructor.h"
#include "services/scene_navigator.h"

using Assets::Scripts::Level::LevelProvider;

namespace {
engine::GameObject* Child(engine::GameObject* root, const char* path) {
  engine::GameObject* o = root ? root->Find(path) : nullptr;
  if (!o) engine::Ctx().log.Error(std::string("Level popup has no ") + path);
  return o;
}
void Show(engine::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
engine::UiText* TextOf(engine::GameObject* o) { return o ? o->GetComponent<engine::UiText>() : nullptr; }
}  // namespace

void LevelCompletePopupLogic::OnLevelComplete(bool completed, const GameProgressInfo& progressInfo,
                                              int64_t timeSpentInGame, const std::string& leaderBoardText) {
  // The run's result and play time were stored when the run ended; the popup only shows them.
  PrepareLevelPopup(completed, progressInfo, timeSpentInGame, leaderBoardText);
}

void LevelCompletePopupLogic::PrepareLevelPopup(bool completed, const GameProgressInfo& progressInfo,
                                                int64_t /*timeSpent*/, const std::string& leaderboardText) {
  engine::GameObject* root = gameObject();
  Show(Child(root, "PopupElements/LevelCompletedHeader"), completed);
  if (auto* almost = TextOf(Child(root, "PopupElements/AlmostDone"))) almost->enabled = !completed;
  if (auto* board = TextOf(Child(root, "PopupElements/LeaderBoard"))) board->text = leaderboardText;

  const auto level = LevelProvider::ActiveLevel();
  if (engine::GameObject* icon = Child(root, "PopupElements/LevelIcon")) {
    for (const auto& c : icon->children()) engine::Destroy(c.get());
    if (spriteIdentifier && coreTemplate && mainCamera && canvas)
      Assets::Scripts::LevelSelectScene::LevelIconConstructor::Construct(
          level, *spriteIdentifier, *coreTemplate, icon, *mainCamera, LevelIconMaxWidth, false, *canvas,
          progressInfo.TotalElementsCleaned());
  }
  Show(Child(root, "PopupElements/Buttons/NextButton"), completed);
  engine::GameObject* labels = Child(root, "PopupElements/ScoreLabels");
  engine::GameObject* golds = Child(root, "PopupElements/AchievedGolds");
  shownStars_ = 0;
  if (completed) {
    Show(labels, true);
    Show(golds, true);
    const int points = progressInfo.CleanedCircleSum();
    if (engine::GameObject* stars = Child(root, "PopupElements/AchievedGolds/Star_03_Anim_06")) {
      const auto& children = stars->children();
      const bool earned[3] = {true, points > level.GoldStarsInfo.TwoStarsPoints,
                              points > level.GoldStarsInfo.ThreeStarsPoints};
      for (size_t i = 0; i < 3 && i < children.size(); ++i) {
        SetParticlesMaterial(children[i].get(), earned[i] ? achievedMaterial : notAchievedMaterial);
        if (earned[i]) ++shownStars_;
      }
    }
    if (auto* value = TextOf(Child(root, "PopupElements/ScoreLabels/ScoreValue"))) value->text = std::to_string(points);
  } else {
    Show(labels, false);
    Show(golds, false);
  }
}

void LevelCompletePopupLogic::SetParticlesMaterial(engine::GameObject* star, const engine::Sprite* material) {
  if (!star) return;
  if (auto* image = star->GetComponent<engine::UiImage>()) image->sprite = material;
  const auto& children = star->children();
  if (children.size() > 1)
    if (auto* image = children[1]->GetComponent<engine::UiImage>()) image->sprite = material;
}

void LevelCompletePopupLogic::GoToLevelSelect() { Leave([] { SceneNavigator::GoToLevelSelect(); }); }
void LevelCompletePopupLogic::RetryLevel() { Leave([] { SceneNavigator::ReloadScene(); }); }
void LevelCompletePopupLogic::NextLevel() { Leave([] { SceneNavigator::NextLevel(); }); }

void LevelCompletePopupLogic::Leave(std::function<void()> continuation) {
  if (canShowRateUsScreen && canShowRateUsScreen()) {
    showRateUs(std::move(continuation));
    return;
  }
  continuation();
}

void LevelCompletePopupLogic::showRateUs(std::function<void()> continueWith) {
  if (!rateUsContinueWith || !rateUs) {
    // No rate-us popup in this scene: leave at once rather than strand the player.
    continueWith();
    return;
  }
  gameObject()->SetActive(false);
  if (rateUsContinueWith) rateUsContinueWith(std::move(continueWith));
  Show(rateUs, true);
  if (onRateUsPopupShown) onRateUsPopupShown();
}
