// Text fade sequences.
#include "presentation/text_fade.h"

// Both fades set their starting alpha at once, then test `text` again after each wait, as it may
// be gone by then. At timeSpeed 1 a fade takes about 50 steps; timeSpeed must be positive.
engine::Sequence TextFade::FadeInText(float timeSpeed, engine::Ref<engine::WorldText> text) {
  if (!text) co_return;
  const float refreshSpeed = 0.01f;
  text->color.a = 0;
  while (text && text->color.a < 1) {
    text->color.a += refreshSpeed * timeSpeed * 2;
    co_await engine::NextFrame();
  }
}

engine::Sequence TextFade::FadeOutText(float timeSpeed, engine::Ref<engine::WorldText> text) {
  if (!text) co_return;
  const float refreshSpeed = 0.01f;
  text->color.a = 1;
  while (text && text->color.a > 0) {
    text->color.a -= refreshSpeed * timeSpeed * 2;
    co_await engine::WaitSeconds(refreshSpeed);
  }
}
