// Scrolling of the level map: drag, a swipe that glides on and slows down, the mouse wheel, limits
// that keep the map on the screen, taps on entries, and the background that follows more slowly.
#pragma once
#include "engine/object.h"
#include "engine/ui.h"

namespace Assets::Scripts::LevelSelectScene {

class LaunchLevelHandler;

// Tiles of a picture stacked vertically, shifted by a fraction of the map's movement.
class ParallaxBackground : public engine::Component {
 public:
  ENGINE_COMPONENT(ParallaxBackground)
  float speed = 0.3f;
  float tileHeight = 1920;  // canvas units; the tiles are the object's children
  void SetScroll(float contentY);
  float shift() const { return shift_; }

 private:
  float shift_ = 0;
};

class MapScroller : public engine::Component {
 public:
  ENGINE_COMPONENT(MapScroller)
  engine::GameObject* content = nullptr;  // a canvas element moved up and down
  ParallaxBackground* background = nullptr;
  float wheelStep = 240;              // canvas units per wheel step
  float decelerationRate = 0.135f;    // share of the glide speed left after a second
  float tapSlop = 30;                 // canvas units a tap may move

  void Start() override;
  void Update() override;
  void RemapReferences(const engine::ObjectMap& map) override;

  float ContentY() const;
  void SetContentY(float y);
  float Velocity() const { return velocity_; }
  // The range the content's offset may take so that the map covers the view.
  float MinY() const;
  float MaxY() const;
  // The entry that would start under a screen point, or nullptr.
  LaunchLevelHandler* EntryAt(engine::Vector2 screenPoint) const;

 private:
  bool placed_ = false;
  int finger_ = -1;
  float moved_ = 0;
  float velocity_ = 0;  // canvas units per second
};

}  // namespace Assets::Scripts::LevelSelectScene
