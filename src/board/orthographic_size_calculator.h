// Widens the camera so that a level's playing zone, with a margin, fits the screen width.
#pragma once
#include "engine/camera.h"
#include "board/level_description.h"

class OrthographicSizeCalculator {
 public:
  static void SetCameraOrthographicSize(const Assets::Scripts::Level::LevelDescription& description,
                                        engine::Camera& camera);
};
