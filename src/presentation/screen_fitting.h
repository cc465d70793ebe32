// Fitting to the screen: the background sprite scaled over the camera's view, screen pixels per
// world unit, and the parallax drift of the level map's background with its scrolling list.
#pragma once
#include <functional>
#include <vector>

#include "engine/camera.h"
#include "engine/object.h"

class EngineHelper {
 public:
  // Screen pixels per world unit: half the display's height in pixels (integer halving) over the
  // camera's size.
  static float UnitSize(const engine::Camera& camera);
};

// Keeps a background sprite covering the main camera's view: fitted again whenever the camera's
// size changes (a level's zoom, the zoom-out at the end of a run).
class FullscreenScript : public engine::Component {
 public:
  ENGINE_COMPONENT(FullscreenScript)
  float lastOrto = 1;
  void Start() override { Invalidate(); }
  void Update() override;
  void Invalidate();
  // The one scale for both axes: fitted to the screen's longer side.
  static float FitScale(float cameraSize, float aspect, engine::Vector2 spriteSize);
};

// Layers of sprites that drift vertically at `speed` world units per second times their own
// factor, wrapping around so the pattern never ends.
class ParallaxBackground : public engine::Component {
 public:
  ENGINE_COMPONENT(ParallaxBackground)
  struct Layer {
    engine::GameObject* object = nullptr;
    float factor = 1;
    float wrap = 10;  // world units after which the layer repeats
  };
  std::vector<Layer> layers;
  float speed = 0;
  float offset = 0;
  void Update() override;
};

// Sets the parallax speed from the scrolling list's vertical velocity, in world units.
class ParallaxSpeedController : public engine::Component {
 public:
  ENGINE_COMPONENT(ParallaxSpeedController)
  ParallaxBackground* parallax = nullptr;          // taken from this object when the scene starts
  std::function<float()> scrollRectVelocityY;      // the level list's vertical scroll velocity, pixels/s
  engine::Camera* cameraObject = nullptr;
  void Start() override;
  void Update() override;
};

// Turns an object by 60 degrees about a centre object's position.
class RotateAround : public engine::Component {
 public:
  ENGINE_COMPONENT(RotateAround)
  engine::GameObject* board_center = nullptr;
  engine::GameObject* rotate_this = nullptr;
  void RotateAroundBoardCenter();
};
