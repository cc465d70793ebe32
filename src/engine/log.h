// The engine's text log: info and error lines, kept in memory for tests and echoed to stderr.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  void Info(std::string_view text);
  void Error(std::string_view text);

  // Lines kept in memory (the newest `Capacity`), oldest first.
  const std::deque<LogLine>& Lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  size_t Count(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

  // Echo to stderr: errors always unless quiet; info lines only when verbose.
  bool echoInfo = false;
  bool echoErrors = true;
  // Called with every error line, kept or not (a test context counts them).
  std::function<void(std::string_view)> onError;
  static constexpr size_t Capacity = 20000;

 private:
  void Add(LogLevel level, std::string_view text);
  std::deque<LogLine> lines_;
};

}  // namespace engine
