// The level-end popup.
#include "play/level_complete_popup_logic.h"

#include <algorithm>

#include "engine/context.h"
#include "engine/ui.h"
#include "levels/level_provider.h"
#include "presentation/level_icon_constructor.h"
#include "services/scene_navigator.h"

using Assets::Scripts::Level::LevelProvider;

namespace {
// Fills the level-end popup from the run's progress and the active level, then takes the player
// onward. OnLevelComplete passes to PrepareLevelPopup, which picks one of three layouts: endless,
// completed or lost. The buttons hand their navigation to Leave as a callback, which runs at once
// or goes to the rate-us popup to be run later. Child logs a missing part and returns null, which
// Show and TextOf accept, so an incomplete scene loses that part but the rest is still filled in.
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
  const auto level = LevelProvider::ActiveLevel();
  // An endless run always ends lost; its popup is about the score rather than "almost done".
  const bool endless = level.Type == Assets::Scripts::Level::LevelType::Infinite;
  Show(Child(root, "PopupElements/LevelCompletedHeader"), completed && !endless);
  if (auto* almost = TextOf(Child(root, "PopupElements/AlmostDone"))) almost->enabled = !completed && !endless;
  if (engine::GameObject* board = Child(root, "PopupElements/LeaderBoard")) {
    // The lines are written even if the board is hidden next; visibility depends only on the level
    // having a non-empty leaderboard id.
    if (auto* text = TextOf(board)) text->text = leaderboardText;
    // Only a level with a leaderboard keeps room for its lines.
    board->SetActive(level.LeaderboardId && !level.LeaderboardId->empty());
  }
  const int points = progressInfo.CleanedCircleSum();
  ShowEndless(endless, points);
  if (engine::GameObject* icon = Child(root, "PopupElements/LevelIcon")) {
    // The old picture goes first, so preparing the popup again does not stack a second icon on it.
    // This happens even when a reference needed for the new one is absent.
    for (const auto& c : icon->children()) engine::Destroy(c.get());
    if (spriteIdentifier && coreTemplate && mainCamera && canvas)
      Assets::Scripts::LevelSelectScene::LevelIconConstructor::Construct(
          level, *spriteIdentifier, *coreTemplate, icon, *mainCamera, LevelIconMaxWidth, false, *canvas,
          progressInfo.TotalElementsCleaned());
  }
  Show(Child(root, "PopupElements/Buttons/NextButton"), completed);
  engine::GameObject* labels = Child(root, "PopupElements/ScoreLabels");
  engine::GameObject* golds = Child(root, "PopupElements/AchievedGolds");
  // Reset here because only the completed branch counts stars; endless and lost runs must report
  // 0.
  shownStars_ = 0;
  // Endless is tested before `completed`: such a run ends lost and would otherwise fall through to
  // the last branch, which hides its score.
  if (endless) {
    Show(labels, true);
    Show(golds, false);
    if (auto* value = TextOf(Child(root, "PopupElements/ScoreLabels/ScoreValue"))) value->text = std::to_string(points);
  } else if (completed) {
    Show(labels, true);
    Show(golds, true);
    if (engine::GameObject* stars = Child(root, "PopupElements/AchievedGolds/Star_03_Anim_06")) {
      // Finishing earns the first star; the others need strictly more than their threshold. With
      // thresholds 1000 and 2000, 1000 points give one star, 1500 two and 2001 three.
      const auto& children = stars->children();
      const bool earned[3] = {true, points > level.GoldStarsInfo.TwoStarsPoints,
                              points > level.GoldStarsInfo.ThreeStarsPoints};
      // Bounded by the children present, so ShownStars counts only stars that exist in the scene.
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

void LevelCompletePopupLogic::ShowEndless(bool endless, int points) {
  engine::GameObject* root = gameObject();
  // Looked up directly rather than through Child, because these parts are optional and their
  // absence should not log an error.
  engine::GameObject* header = root->Find("PopupElements/EndlessHeader");
  engine::GameObject* best = root->Find("PopupElements/BestScore");
  // A scene without these parts (a simple level's test scene) simply has no endless lines.
  if (header) header->SetActive(endless);
  if (best) best->SetActive(endless);
  if (!endless) return;
  // A tie is not a new best. bestBeforeRun must hold the value from before this run: if it already
  // included these points, the comparison could never succeed.
  const bool newBest = points > bestBeforeRun;
  if (auto* text = TextOf(header)) text->text = newBest ? "New best!" : "Run over";
  if (auto* text = TextOf(best)) {
    // 900 points over an old best of 700 read "Best: 900 (was 700)", 500 points read "Best: 700",
    // and a first run of 900 reads just "Best: 900".
    text->text = "Best: " + std::to_string(std::max(points, bestBeforeRun));
    if (newBest && bestBeforeRun > 0) text->text += " (was " + std::to_string(bestBeforeRun) + ")";
  }
}

// Takes the maximum over all stored results, so several entries for one level are fine.
int LevelCompletePopupLogic::BestPoints(int levelId) {
  int best = 0;
  for (const auto& r : LevelProvider::CompletedLevelsResults())
    if (r.LevelId == levelId) best = std::max(best, r.PointsCollected);
  return best;
}

// The picture goes on the star itself and on its second child, where those have an image; a star
// with fewer children keeps just its own.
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

// The continuation runs here or is moved into showRateUs, hence the return: it must not be used
// after the move.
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
  // This popup is hidden and the continuation handed over before rate-us appears, so its buttons
  // already have somewhere to lead.
  gameObject()->SetActive(false);
  if (rateUsContinueWith) rateUsContinueWith(std::move(continueWith));
  Show(rateUs, true);
  // Reached only when rate-us was really shown; the early exit above does not report it.
  if (onRateUsPopupShown) onRateUsPopupShown();
}
