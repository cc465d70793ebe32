// The local analytics service: one JSON object per line appended to "analytics.jsonl" in the data
// folder. Writing never blocks or fails the game: a broken file is logged once, then ignored.
#pragma once
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/services.h"

namespace engine {

class AnalyticsFileSink final : public AnalyticsSink {
 public:
  static constexpr const char* FileName = "analytics.jsonl";

  // Appends to the file at `path`; `appVersion`, when given, goes into every line.
  explicit AnalyticsFileSink(std::string path, std::string appVersion = "");
  // The sink in the data folder (engine::ResolveDataDir()); quiet when there is none.
  static std::unique_ptr<AnalyticsFileSink> InDataDir(std::string appVersion = "");

  // {"time": "...", "event": name, "values": {name: value, ...}}
  void Event(const std::string& name, const std::vector<std::pair<std::string, std::string>>& values) override;
  // {"time": "...", "property": name, "value": string | bool | number}
  void Property(const std::string& name, const AnalyticsValue& value) override;

  const std::string& path() const { return path_; }
  // False once writing has failed; nothing is written after that.
  bool healthy() const { return !failed_; }

 private:
  void AppendLine(const std::string& line);
  void Fail(const std::string& why);

  std::string path_;
  std::string appVersion_;
  std::ofstream out_;
  bool failed_ = false;
};

}  // namespace engine
