// Double key press on the frame clock.
#include "services/double_key_down_helper.h"

#include "engine/context.h"

bool DoubleKeyDownHelper::IsDoubleKey() {
  const engine::Context& c = engine::Ctx();
  if (!c.input.GetKeyDown(_key)) return false;
  const int64_t now = c.clock.Frame();
  // Whole frames turned into seconds once, so a gap of exactly `_tapSpeed` is not a double press.
  if (_lastTapFrame != NoTap &&
      static_cast<double>(now - _lastTapFrame) / engine::FrameClock::FramesPerSecond < _tapSpeed)
    return true;
  _lastTapFrame = now;
  return false;
}
