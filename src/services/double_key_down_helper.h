// Detects a quick double press of one key (the back key on the main screen and in play).
#pragma once
#include <cstdint>

#include "engine/input.h"

class DoubleKeyDownHelper {
 public:
  DoubleKeyDownHelper(engine::Key key, float tapSpeed) : _key(key), _tapSpeed(tapSpeed) {}
  // Call once per frame: true when the key went down now and its previous press was less than
  // `tapSpeed` seconds of frame clock ago.
  bool IsDoubleKey();

 private:
  engine::Key _key;
  // Frame of the last press that started a pair; none yet: a first press never counts as a second.
  int64_t _lastTapFrame = NoTap;
  float _tapSpeed;
  static constexpr int64_t NoTap = INT64_MIN;
};
