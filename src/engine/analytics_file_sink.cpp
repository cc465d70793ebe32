// The JSON-lines analytics sink.
#include "engine/analytics_file_sink.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/context.h"

namespace engine {

namespace {
using Json = nlohmann::ordered_json;

// The ordered JSON type keeps insertion order, so each line starts with the time, then the version
// if there is one, and the caller's fields follow.
Json Header(const std::string& appVersion) {
  Json line;
  line["time"] = ticks::ToIsoText(Ctx().wallClock->NowTicks());
  if (!appVersion.empty()) line["version"] = appVersion;
  return line;
}

std::string Dump(const Json& line) {
  // Invalid UTF-8 in a value must not throw out of the game: it is replaced.
  return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}
}  // namespace

AnalyticsFileSink::AnalyticsFileSink(std::string path, std::string appVersion)
    : path_(std::move(path)), appVersion_(std::move(appVersion)) {
  // An empty path is what InDataDir passes when there is no data folder. The stream stays
  // unopened, and Event and Property return early on failed_.
  if (path_.empty()) {
    Fail("no data folder");
    return;
  }
  // Append mode keeps the lines of earlier sessions. Opening does not create missing parent
  // folders, so such a path fails here.
  out_.open(path_, std::ios::out | std::ios::app | std::ios::binary);
  if (!out_) Fail(std::strerror(errno));
}

std::unique_ptr<AnalyticsFileSink> AnalyticsFileSink::InDataDir(std::string appVersion) {
  const std::string dir = ResolveDataDir();
  return std::make_unique<AnalyticsFileSink>(dir.empty() ? "" : (std::filesystem::path(dir) / FileName).string(),
                                             std::move(appVersion));
}

void AnalyticsFileSink::Event(const std::string& name,
                              const std::vector<std::pair<std::string, std::string>>& values) {
  if (failed_) return;
  Json line = Header(appVersion_);
  line["event"] = name;
  // Starting from an object makes an empty list come out as {} and not null. A repeated key keeps
  // its last value.
  Json v = Json::object();
  for (const auto& [key, value] : values) v[key] = value;
  line["values"] = std::move(v);
  AppendLine(Dump(line));
}

void AnalyticsFileSink::Property(const std::string& name, const AnalyticsValue& value) {
  if (failed_) return;
  Json line = Header(appVersion_);
  line["property"] = name;
  // The value keeps its own JSON type, so a bool is written as true and not as "true".
  std::visit([&](const auto& v) { line["value"] = v; }, value);
  AppendLine(Dump(line));
}

void AnalyticsFileSink::AppendLine(const std::string& line) {
  out_ << line << '\n';
  out_.flush();  // one event per flush: a crash loses at most the line being written
  // Checked after the flush, because a buffered write may fail only when it reaches the disk.
  if (!out_) Fail("write failed");
}

void AnalyticsFileSink::Fail(const std::string& why) {
  failed_ = true;
  Ctx().log.Error("Analytics: cannot write " + (path_.empty() ? std::string("events") : path_) + " (" + why +
                  "); events are not recorded for the rest of this session");
}

}  // namespace engine
