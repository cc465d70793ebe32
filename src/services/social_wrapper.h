// The game-services platform for leaderboards: sign-in of the local player, posting a score and
// loading a leaderboard's ten best entries.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/services.h"

namespace Assets::Scripts {

class SocialWrapper {
 public:
  static constexpr int TopRows = 10;

  struct ClassState {
    bool inited = false;
  };

  // Signs in unless already signed in; a failure is tried again on the next call.
  static void Init();
  static bool Inited();
  // Posts when signed in; otherwise reports failure at once.
  static void PostScores(const std::string& leaderboardId, int score, std::function<void(bool)> callback);
  // The same with the run's journal (taken when it is sent), which a score server replays to
  // check the points.
  static void PostRun(const std::string& leaderboardId, int score, std::function<std::string()> journal,
                      std::function<void(bool)> callback);
  // The top ten, best first, whether signed in or not.
  static void LoadLeaderboard(const std::string& leaderboardId,
                              std::function<void(const std::vector<engine::LeaderboardScore>&)> callback);
};

}  // namespace Assets::Scripts
