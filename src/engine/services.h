// Outside services behind small interfaces: rewarded-video ads, analytics, game services
// (sign-in, scores) and the phone platform (share, store page, quit). Local implementations stand
// in for the real ones; a test swaps any of them for a recording fake.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

enum class ShowResult { Failed, Skipped, Finished };
inline const char* ShowResultName(ShowResult r) {
  switch (r) {
    case ShowResult::Failed: return "Failed";
    case ShowResult::Skipped: return "Skipped";
    case ShowResult::Finished: return "Finished";
  }
  return "Failed";
}

class AdsService {
 public:
  virtual ~AdsService() = default;
  virtual void Initialize(const std::string& gameId, bool testMode) = 0;
  virtual bool IsInitialized() const = 0;
  virtual bool IsReady(const std::string& placement) const = 0;
  virtual void Show(const std::string& placement, std::function<void(ShowResult)> done) = 0;
};

using AnalyticsValue = std::variant<std::string, bool, double>;

class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  virtual void Event(const std::string& name, const std::vector<std::pair<std::string, std::string>>& values) = 0;
  virtual void Property(const std::string& name, const AnalyticsValue& value) = 0;
};

struct LeaderboardScore {
  std::string userId;
  long long value = 0;
  int rank = 0;
};

class GameServices {
 public:
  virtual ~GameServices() = default;
  virtual void Authenticate(std::function<void(bool)> done) = 0;
  virtual bool Authenticated() const = 0;
  virtual std::string LocalUserName() const = 0;
  virtual void ReportScore(long long score, const std::string& board, std::function<void(bool)> done) = 0;
  virtual void LoadScores(const std::string& board, std::function<void(std::vector<LeaderboardScore>)> done) = 0;
  // A finished run with its journal, for a service that checks runs by replaying them; the others
  // take the points alone. `journal` gives the run's journal; call it on a later frame, not before.
  virtual void ReportRun(long long score, const std::string& board, std::function<std::string()> /*journal*/,
                         std::function<void(bool)> done) {
    ReportScore(score, board, std::move(done));
  }
  // Runs the answers that arrived since the last call; the frame loop calls it once a frame.
  virtual void Poll() {}
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual void Share(const std::string& text, const std::string& chooserTitle) = 0;
  virtual void OpenUrl(const std::string& url) = 0;
  virtual void Quit() = 0;
  virtual bool QuitRequested() const = 0;
};

// Vibration where the device has a motor: `pattern` is milliseconds on, off, on, ... (on first).
class Haptics {
 public:
  virtual ~Haptics() = default;
  virtual void Vibrate(const std::vector<int>& pattern) = 0;
};

// Keeps the patterns asked for (the last few hundred, so that a long headless run stays small):
// for tests, and as the quiet default headless.
class RecordingHaptics final : public Haptics {
 public:
  void Vibrate(const std::vector<int>& pattern) override {
    if (played.size() >= 256) played.erase(played.begin());
    played.push_back(pattern);
  }
  std::vector<std::vector<int>> played;
};

// Records every call: for tests, and as the quiet default headless.
class RecordingAnalytics final : public AnalyticsSink {
 public:
  struct Record {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
    std::optional<AnalyticsValue> property;
  };
  void Event(const std::string& name, const std::vector<std::pair<std::string, std::string>>& values) override {
    records.push_back({name, values, std::nullopt});
  }
  void Property(const std::string& name, const AnalyticsValue& value) override { records.push_back({name, {}, value}); }
  std::vector<Record> records;
};

// A simulated rewarded video: ready when told, finishes or is skipped as told.
class LocalAds final : public AdsService {
 public:
  void Initialize(const std::string& gameId, bool testMode) override {
    this->gameId = gameId;
    this->testMode = testMode;
    initialized = true;
  }
  bool IsInitialized() const override { return initialized; }
  bool IsReady(const std::string&) const override { return initialized && ready; }
  // The front end may hook `present` to show the video; by default it ends at once with `outcome`.
  // A video that is not ready does not play: the answer is Failed at once, as a real service's.
  void Show(const std::string& placement, std::function<void(ShowResult)> done) override {
    ++shows;
    if (!IsReady(placement)) {
      if (done) done(ShowResult::Failed);
    } else if (present)
      present(placement, std::move(done));
    else if (done)
      done(outcome);
  }
  std::string gameId;
  bool testMode = false;
  bool initialized = false;
  bool ready = true;
  ShowResult outcome = ShowResult::Finished;
  int shows = 0;
  std::function<void(const std::string&, std::function<void(ShowResult)>)> present;
};

// Game services with nobody signed in and nothing stored: answers at once, truthfully.
class OfflineGameServices final : public GameServices {
 public:
  void Authenticate(std::function<void(bool)> done) override {
    if (done) done(false);
  }
  bool Authenticated() const override { return false; }
  std::string LocalUserName() const override { return ""; }
  void ReportScore(long long, const std::string&, std::function<void(bool)> done) override {
    if (done) done(false);
  }
  void LoadScores(const std::string&, std::function<void(std::vector<LeaderboardScore>)> done) override {
    if (done) done({});
  }
};

// Records what the game asked of the phone.
class RecordingPlatform final : public Platform {
 public:
  void Share(const std::string& text, const std::string& chooserTitle) override { shared.push_back({text, chooserTitle}); }
  void OpenUrl(const std::string& url) override { opened.push_back(url); }
  void Quit() override { quit = true; }
  bool QuitRequested() const override { return quit; }
  std::vector<std::pair<std::string, std::string>> shared;
  std::vector<std::string> opened;
  bool quit = false;
};

struct Services {
  std::unique_ptr<AdsService> ads = std::make_unique<LocalAds>();
  std::unique_ptr<AnalyticsSink> analytics = std::make_unique<RecordingAnalytics>();
  std::unique_ptr<GameServices> gameServices = std::make_unique<OfflineGameServices>();
  std::unique_ptr<Platform> platform = std::make_unique<RecordingPlatform>();
  std::unique_ptr<Haptics> haptics = std::make_unique<RecordingHaptics>();
};

}  // namespace engine
