// The resume countdown popup: shows n, n-1, ..., 1 for a second each, then hands control back.
#pragma once
#include <functional>

#include "engine/object.h"
#include "engine/sequence.h"

class TimeCounterLogic : public engine::Component {
 public:
  ENGINE_COMPONENT(TimeCounterLogic)
  // "secondsToCount should be greater than zero!" for 0 or less; nothing starts then.
  void StartTimeCountDown(int secondsToCount, std::function<void()> continueWith);

 private:
  engine::Sequence CountDown(int n, std::function<void()> continueWith);
};
