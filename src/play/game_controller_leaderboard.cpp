// The play screen's leaderboard: post the run's points, load the ten best and show them in the
// level-end popup.
#include <cstdio>

#include "engine/context.h"
#include "engine/ui.h"
#include "levels/level_provider.h"
#include "play/game_controller.h"
#include "services/social_wrapper.h"

using Assets::Scripts::SocialWrapper;
using Assets::Scripts::Level::LevelProvider;

namespace {
std::string ActiveLeaderboardId() {
  if (!LevelProvider::HasActiveLevel()) return "";
  return LevelProvider::ActiveLevel().LeaderboardId.value_or("");
}
}  // namespace

void GameController::InitLeaderboard(bool levelCompleted) {
  // The kept text belongs to this run only, also when the level has no leaderboard.
  leaderboardText.clear();
  const std::string id = ActiveLeaderboardId();
  if (id.empty()) return;
  setLeaderBoardText("");
  // Answers may come after the scene has closed: they are dropped then.
  engine::Ref<GameController> self(this);
  // An endless run always ends lost: its end is its completion as far as the board goes.
  const bool endless = m_progressInfo && m_progressInfo->Level().Type == Assets::Scripts::Level::LevelType::Infinite;
  if (levelCompleted || endless) {
    // The run's own points go to the board, with its journal for a server that replays it.
    const int points = m_progressInfo ? m_progressInfo->CleanedCircleSum() : 0;
    // The landing that ends a run is journalled after the level end has begun: the journal is
    // taken when the service sends it, from the next frame on, complete.
    auto journal = [self]() -> std::string {
      GameController* c = self.get();
      return c ? c->m_journal.Encode() : std::string();
    };
    SocialWrapper::PostRun(id, points, std::move(journal), [self](bool success) {
      if (GameController* c = self.get()) c->PostAndLoad(success);
    });
  } else {
    SocialWrapper::LoadLeaderboard(id, [self](const std::vector<engine::LeaderboardScore>& data) {
      if (GameController* c = self.get()) c->OnLeaderScoreData(data);
    });
  }
}

void GameController::PostAndLoad(bool /*success*/) {
  const std::string id = ActiveLeaderboardId();
  if (id.empty()) return;
  engine::Ref<GameController> self(this);
  SocialWrapper::LoadLeaderboard(id, [self](const std::vector<engine::LeaderboardScore>& data) {
    if (GameController* c = self.get()) c->OnLeaderScoreData(data);
  });
}

void GameController::OnLeaderScoreData(const std::vector<engine::LeaderboardScore>& scoreData) {
  if (scoreData.empty()) return;
  setLeaderBoardText(BuildLeaderboardText(scoreData));
}

std::string GameController::BuildLeaderboardText(const std::vector<engine::LeaderboardScore>& scoreData) {
  std::string text;
  int rank = 1;
  for (const auto& entry : scoreData) {
    const std::string value = std::to_string(entry.value);
    const size_t used = entry.userId.size() + value.size();
    const std::string dots(used < LeaderboardLineWidth ? LeaderboardLineWidth - used : 0, '.');
    text += std::to_string(rank++) + ". " + entry.userId + dots + value + "\r\n";
  }
  return text;
}

void GameController::setLeaderBoardText(const std::string& text) {
  // Kept, so the level-end popup shows the lines that arrived before it opened.
  leaderboardText = text;
  if (!m_levelCompletePopup) return;
  if (engine::GameObject* widget = m_levelCompletePopup->Find("PopupElements/LeaderBoard"))
    if (auto* label = widget->GetComponent<engine::UiText>()) label->text = text;
}
