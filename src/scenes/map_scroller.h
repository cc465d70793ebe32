// Scrolling of the level map: drag, a swipe that glides on and slows down, the mouse wheel, limits
// that keep the map on the screen, and taps on entries. Its speed drives the parallax backdrop.
#pragma once
#include "engine/object.h"
#include "engine/ui.h"

namespace Assets::Scripts::LevelSelectScene {

class LaunchLevelHandler;

class MapScroller : public engine::Component {
 public:
  ENGINE_COMPONENT(MapScroller)
  engine::GameObject* content = nullptr;  // a canvas element moved up and down
  float wheelStep = 240;              // canvas units per wheel step
  float decelerationRate = 0.135f;    // share of the glide speed left after a second
  float tapSlop = 30;                 // canvas units a tap may move
  // Canvas units at the top and bottom of the view covered by bars.
  float topInset = 0, bottomInset = 0;

  void Start() override;
  void Update() override;
  void RemapReferences(const engine::ObjectMap& map) override;

  float ContentY() const;
  void SetContentY(float y);
  // The glide speed, canvas units per second.
  float Velocity() const { return velocity_; }
  // How fast the map moved over the last frame, by any means, in screen pixels per second.
  float FrameVelocityPixels() const { return frameVelocity_ * engine::UiSystem::Scale(); }
  // The range the content's offset may take so that the map covers the view.
  float MinY() const;
  float MaxY() const;
  // Moves the map the least so that `o` lies between the bars (when it fits).
  void BringIntoView(const engine::GameObject& o);
  // The entry that would start under a screen point, or nullptr.
  LaunchLevelHandler* EntryAt(engine::Vector2 screenPoint) const;

 private:
  bool placed_ = false;
  int finger_ = -1;
  float moved_ = 0;
  float velocity_ = 0;  // canvas units per second
  float lastY_ = 0;
  float frameVelocity_ = 0;
};

}  // namespace Assets::Scripts::LevelSelectScene
