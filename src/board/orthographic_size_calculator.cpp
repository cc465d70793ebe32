// Camera sizing for a level.
#include "board/orthographic_size_calculator.h"

#include <cmath>

#include "engine/context.h"

// Measures the pixels per world unit by projecting two points, then enlarges the orthographic size
// if the zone is too wide for the screen; it never shrinks it.
void OrthographicSizeCalculator::SetCameraOrthographicSize(const Assets::Scripts::Level::LevelDescription& description,
                                                           engine::Camera& camera) {
  const float u = std::fabs(camera.WorldToScreenPoint({1, 0, 0}).x - camera.WorldToScreenPoint({0, 0, 0}).x);
  if (!(u > 0)) return;  // a degenerate camera shows nothing to fit
  const float visible = static_cast<float>(engine::Ctx().screen.width) / u;
  const float needed = 2.0f * static_cast<float>(description.GameZoneSize) + 1.5f;
  // Size 5 needs 11.5 units; with 10 visible the factor is 1.15.
  if (visible < needed) camera.orthographicSize *= needed / visible;
}
