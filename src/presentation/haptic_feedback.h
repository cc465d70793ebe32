// The game's vibrations: short on a landing, longer on a ring collapse, a pattern at a level's
// end. Played only while the player's vibration switch is on.
#pragma once
#include <vector>

namespace haptics {

// Milliseconds on, off, on, ...
inline const std::vector<int> Landing{12};
inline const std::vector<int> RingCollapse{45};
inline const std::vector<int> LevelWon{30, 60, 30, 60, 90};
inline const std::vector<int> LevelLost{120, 80, 120};

void Play(const std::vector<int>& pattern);

}  // namespace haptics
