// Leaderboards through the engine's game services.
#include "services/social_wrapper.h"

#include "engine/context.h"

namespace Assets::Scripts {

namespace {
// Passes scores and leaderboard requests on to the platform's game services, which are looked up
// in the engine context, as is the sign-in flag. Init sets the flag from the platform's answer;
// posting needs both the flag and the services, while loading needs the services alone. A request
// that cannot go out answers its callback before the call returns.
SocialWrapper::ClassState& State() { return engine::Ctx().State<SocialWrapper::ClassState>(); }
engine::GameServices* Services() { return engine::Ctx().services.gameServices.get(); }
}  // namespace

void SocialWrapper::Init() {
  if (State().inited || !Services()) return;
  // The flag changes only when this answer arrives; until then posts are refused as not signed in.
  Services()->Authenticate([](bool success) { State().inited = success; });
}

bool SocialWrapper::Inited() { return State().inited; }

void SocialWrapper::PostScores(const std::string& leaderboardId, int score, std::function<void(bool)> callback) {
  if (!State().inited || !Services()) {
    if (callback) callback(false);
    return;
  }
  Services()->ReportScore(score, leaderboardId, std::move(callback));
}

void SocialWrapper::PostRun(const std::string& leaderboardId, int score, std::function<std::string()> journal,
                            std::function<void(bool)> callback) {
  // A refused run never has its journal taken.
  if (!State().inited || !Services()) {
    if (callback) callback(false);
    return;
  }
  Services()->ReportRun(score, leaderboardId, std::move(journal), std::move(callback));
}

void SocialWrapper::LoadLeaderboard(const std::string& leaderboardId,
                                    std::function<void(const std::vector<engine::LeaderboardScore>&)> callback) {
  if (!Services()) {
    if (callback) callback({});
    return;
  }
  Services()->LoadScores(leaderboardId, [callback = std::move(callback)](std::vector<engine::LeaderboardScore> scores) {
    // Only longer lists are cut: 25 rows become 10, 4 stay 4.
    if (scores.size() > static_cast<size_t>(TopRows)) scores.resize(TopRows);
    if (callback) callback(scores);
  });
}

}  // namespace Assets::Scripts
