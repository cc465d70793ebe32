// Messages for the player about the game itself (progress that cannot be saved, a second copy on
// the same saves), each shown on screen once in plain words. Kept by the engine context.
#pragma once
#include <string>
#include <vector>

namespace engine {

class Notices {
 public:
  // Adds `text` unless it was told already this session.
  void Tell(const std::string& text) {
    for (const std::string& t : told_)
      if (t == text) return;
    told_.push_back(text);
  }
  // Everything told this session, oldest first.
  const std::vector<std::string>& All() const { return told_; }

 private:
  std::vector<std::string> told_;
};

}  // namespace engine
