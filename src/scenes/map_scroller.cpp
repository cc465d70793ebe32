// Map scrolling and entry taps.
#include "scenes/map_scroller.h"

#include <algorithm>
#include <cmath>

#include "engine/context.h"
#include "engine/engine.h"
#include "scenes/levels_generator.h"

namespace Assets::Scripts::LevelSelectScene {

// Moves the map by changing the vertical offset of the content element, whose range MinY and MaxY
// derive from the heights of view and map. Update does the work each frame in a fixed order: first
// placement, the followed finger, the wheel, the glide, and last the speed measured from the
// offset. Drag, wheel, glide and placement all go through SetContentY, which keeps the limits and
// stops the glide there. A touch that ends with little movement goes to the entry under it
// instead.
void MapScroller::Start() {}

// Swaps the content pointer for its counterpart when the map lists it; otherwise the pointer stays
// as it is.
void MapScroller::RemapReferences(const engine::ObjectMap& map) {
  if (const auto it = map.find(content); it != map.end()) content = it->second;
}

float MapScroller::ContentY() const {
  const auto* r = content ? content->GetComponent<engine::UiRect>() : nullptr;
  return r ? r->offset.y : 0;
}

float MapScroller::MinY() const {
  const auto* r = content ? content->GetComponent<engine::UiRect>() : nullptr;
  const auto* view = gameObject()->GetComponent<engine::UiRect>();
  if (!r || !view) return 0;
  const float viewH = engine::UiSystem::Rect(*gameObject()).h / engine::UiSystem::Scale();
  // The offset at which the map's top edge meets the view's top edge. For a view of 1920 and a map
  // of 6000 units it is 960 - 3000 = -2040, and MaxY is 2040.
  return viewH / 2 - r->size.y / 2;
}

float MapScroller::MaxY() const {
  const auto* r = content ? content->GetComponent<engine::UiRect>() : nullptr;
  if (!r) return 0;
  const float viewH = engine::UiSystem::Rect(*gameObject()).h / engine::UiSystem::Scale();
  // A map shorter than the view stays pinned at its top.
  return std::max(MinY(), r->size.y / 2 - viewH / 2);
}

void MapScroller::SetContentY(float y) {
  auto* r = content ? content->GetComponent<engine::UiRect>() : nullptr;
  if (!r) return;
  // MaxY is at least MinY, as std::clamp requires. For a map of 1000 units in a view of 1920 both
  // are 460, so the map cannot move.
  const float clamped = std::clamp(y, MinY(), MaxY());
  if (clamped != y) velocity_ = 0;
  r->offset.y = clamped;
}

void MapScroller::BringIntoView(const engine::GameObject& o) {
  const float scale = std::max(engine::UiSystem::Scale(), 1e-6f);
  const engine::UiBox view = engine::UiSystem::Rect(*gameObject());
  const engine::UiBox box = engine::UiSystem::Rect(o);
  // Screen boxes are in pixels and the insets in canvas units, hence the scale here and the
  // division when the content is moved.
  const float low = view.y + bottomInset * scale, high = view.y + view.h - topInset * scale;
  // Something taller than the free band cannot fit, so the map stays where it is.
  if (box.h > high - low) return;
  if (box.y < low)
    SetContentY(ContentY() + (low - box.y) / scale);
  else if (box.y + box.h > high)
    SetContentY(ContentY() - (box.y + box.h - high) / scale);
}

LaunchLevelHandler* MapScroller::EntryAt(engine::Vector2 p) const {
  if (!content) return nullptr;
  LaunchLevelHandler* hit = nullptr;
  content->VisitHierarchy(false, [&](const engine::GameObject& o) {
    if (auto* h = o.GetComponent<LaunchLevelHandler>(); h && engine::UiSystem::Rect(o).Contains(p)) hit = h;
    return hit == nullptr;
  });
  return hit;
}

void MapScroller::Update() {
  auto& input = engine::Ctx().input;
  const float dt = engine::FrameClock::FrameDelta;
  const float scale = std::max(engine::UiSystem::Scale(), 1e-6f);
  // The map is built in the start hooks: bring its first place within the limits.
  if (!placed_) {
    placed_ = true;
    SetContentY(ContentY());
    // The start place keeps entries in pairs; the newest open entry of an odd count would sit
    // under the bottom bar without this.
    if (const auto* map = content ? content->GetComponent<LevelsGenerator>() : nullptr; map && !map->built().entries.empty()) {
      const auto& entries = map->built().entries;
      // The number of opened levels is also the index of the entry after them. When every level is
      // opened it would run past the end, so with 10 of 10 the last entry, 9, is taken.
      const engine::GameObject* newest = entries[std::min<size_t>(static_cast<size_t>(map->built().opened), entries.size() - 1)];
      const engine::GameObject* header = newest->Find("Header");
      BringIntoView(header ? *header : *newest);
    }
    // Taken after placing, so that the jump to the first place does not count as speed.
    lastY_ = ContentY();
  }

  // With no finger followed, only a touch that has just begun is picked up; after that, other
  // fingers are ignored until this one is gone.
  const engine::Touch* touch = nullptr;
  for (const auto& t : input.touches())
    if (finger_ < 0 ? t.phase == engine::TouchPhase::Began : t.fingerId == finger_) {
      touch = &t;
      break;
    }
  if (touch) {
    const engine::Vector2 p = touch->position;
    switch (touch->phase) {
      case engine::TouchPhase::Began:
        finger_ = touch->fingerId;
        moved_ = 0;
        velocity_ = 0;
        // A touch that starts outside the view (a button bar, a popup) is not a drag.
        if (!engine::UiSystem::Rect(*gameObject()).Contains(p)) finger_ = -1;
        break;
      case engine::TouchPhase::Moved:
      case engine::TouchPhase::Stationary: {
        const float dy = touch->deltaPosition.y / scale;
        // Adds up the path, not the distance from the start: a finger that goes 40 units out and
        // back has moved 80 and is no longer a tap.
        moved_ += std::fabs(touch->deltaPosition.x / scale) + std::fabs(dy);
        SetContentY(ContentY() + dy);
        // The glide speed follows the last frames of the drag.
        velocity_ = 0.6f * velocity_ + 0.4f * (dy / dt);
        break;
      }
      case engine::TouchPhase::Ended:
      case engine::TouchPhase::Canceled: {
        const float dy = touch->deltaPosition.y / scale;
        moved_ += std::fabs(dy);
        SetContentY(ContentY() + dy);
        // A cancelled touch still moves the map but does not start a level.
        if (touch->phase == engine::TouchPhase::Ended && moved_ <= tapSlop) {
          velocity_ = 0;
          if (LaunchLevelHandler* entry = EntryAt(p)) entry->OnPointerClick(0, 1);
        }
        finger_ = -1;
        break;
      }
    }
  } else {
    // The followed finger is not among the touches any more; letting go of it allows the next one
    // to be picked up.
    finger_ = -1;
  }

  if (input.mouseWheel != 0) {
    velocity_ = 0;
    // The wheel turned away from the user shows what lies above.
    SetContentY(ContentY() - input.mouseWheel * wheelStep);
  }

  // Also runs on the frame the finger lifts, so the glide follows the drag without a pause.
  if (finger_ < 0 && velocity_ != 0) {
    SetContentY(ContentY() + velocity_ * dt);
    // The per-frame factors multiply to decelerationRate over a second, so 1000 units per second
    // become 135. The cut-off below 5 ends a decay that would otherwise creep on.
    velocity_ *= std::pow(decelerationRate, dt);
    if (std::fabs(velocity_) < 5) velocity_ = 0;
  }
  frameVelocity_ = (ContentY() - lastY_) / dt;
  lastY_ = ContentY();
}

}  // namespace Assets::Scripts::LevelSelectScene
