// Text fades for the tutorials' hints: world-space texts fade in frame by frame and out in steps of
// a hundredth of a second.
#pragma once
#include "engine/object.h"
#include "engine/sequence.h"
#include "engine/ui.h"

class TextFade {
 public:
  // Alpha from 0 upwards by 0.02 x timeSpeed per frame until it reaches 1 (the last step is not
  // clamped). Ends early when the text goes away.
  static engine::Sequence FadeInText(float timeSpeed, engine::Ref<engine::WorldText> text);
  // Alpha from 1 downwards by 0.02 x timeSpeed every 0.01 s until it reaches 0.
  static engine::Sequence FadeOutText(float timeSpeed, engine::Ref<engine::WorldText> text);
};
