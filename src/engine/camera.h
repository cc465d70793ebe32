// The orthographic camera: size, aspect and world/screen conversion. Screen points are pixels
// with y from the bottom, as touches report them.
#pragma once
#include "engine/object.h"

namespace engine {

class Camera : public Component {
 public:
  ENGINE_COMPONENT(Camera)
  // Half the visible height in world units.
  float orthographicSize = 8.0f;
  Color background = Color::Black();
  void HashDrawn(DrawHasher& h) const override {
    h.Add(orthographicSize);
    h.Add(background);
  }

  float aspect() const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  // Pixels per world unit on screen.
  float PixelsPerUnit() const;
};

}  // namespace engine
