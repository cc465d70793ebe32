// The orthographic camera.
#include "engine/camera.h"

#include "engine/context.h"

namespace engine {

float Camera::aspect() const {
  const Screen& s = Ctx().screen;
  return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

float Camera::PixelsPerUnit() const {
  const Screen& s = Ctx().screen;
  // The size is half the visible height, so a screen 800 pixels high at size 8 gives 800 / 16 = 50
  // pixels per unit.
  return orthographicSize > 0 ? s.height / (2.0f * orthographicSize) : 1.0f;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  const Screen& s = Ctx().screen;
  // A camera without a game object counts as standing at the origin.
  const Vector3 c = gameObject() ? transform().position() : Vector3{};
  const float ppu = PixelsPerUnit();
  return {(world.x - c.x) * ppu + s.width / 2.0f, (world.y - c.y) * ppu + s.height / 2.0f, world.z - c.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  const Screen& s = Ctx().screen;
  const Vector3 c = gameObject() ? transform().position() : Vector3{};
  const float ppu = PixelsPerUnit();
  // Inverse of WorldToScreenPoint; z is a distance from the camera in both.
  return {(screen.x - s.width / 2.0f) / ppu + c.x, (screen.y - s.height / 2.0f) / ppu + c.y, c.z + screen.z};
}

}  // namespace engine
