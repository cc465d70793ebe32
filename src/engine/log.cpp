// The engine's text log.
#include "engine/log.h"

#include <cstdio>

namespace engine {

// Info and Error both go through Add, which stores the line, passes errors to onError and then
// echoes to stderr as the flags allow. Count searches the stored lines only, so neither it nor
// Contains finds a line already pushed out.
void Log::Info(std::string_view text) { Add(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Add(LogLevel::Error, text); }

void Log::Add(LogLevel level, std::string_view text) {
  // At 20000 lines the oldest makes room for the new one.
  if (lines_.size() >= Capacity) lines_.pop_front();
  lines_.push_back({level, std::string(text)});
  if (level == LogLevel::Error && onError) onError(text);
  if ((level == LogLevel::Info && echoInfo) || (level == LogLevel::Error && echoErrors)) {
    // A string_view need not end in a null, so the length is passed explicitly.
    std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Error ? "error: " : "", static_cast<int>(text.size()),
                 text.data());
  }
}

bool Log::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

size_t Log::Count(std::string_view fragment) const {
  size_t n = 0;
  for (const auto& line : lines_)
    if (line.text.find(fragment) != std::string::npos) ++n;
  return n;
}

}  // namespace engine
