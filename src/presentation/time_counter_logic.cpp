// The resume countdown.
#include "presentation/time_counter_logic.h"

#include <stdexcept>
#include <string>

#include "engine/context.h"
#include "engine/ui.h"

// Rejects counts below 1, then runs CountDown as a sequence on this object. A count of 3 shows 3,
// 2, 1 and calls continueWith after three seconds. A missing label only hides the numbers, and an
// empty continueWith is skipped.
void TimeCounterLogic::StartTimeCountDown(int secondsToCount, std::function<void()> continueWith) {
  if (secondsToCount <= 0) throw std::invalid_argument("secondsToCount should be greater than zero!");
  engine::StartSequence(gameObject(), CountDown(secondsToCount, std::move(continueWith)));
}

engine::Sequence TimeCounterLogic::CountDown(int n, std::function<void()> continueWith) {
  engine::GameObject* textObject = gameObject()->Find("PopupElements/TimeLeft");
  engine::UiText* text = textObject ? textObject->GetComponent<engine::UiText>() : nullptr;
  while (n > 0) {
    if (text) text->text = std::to_string(n);
    co_await engine::WaitSeconds(1.0);
    --n;
  }
  if (continueWith) continueWith();
}
