// Canvas layout and touch routing.
#include "engine/ui.h"

#include <algorithm>

#include "engine/context.h"
#include "engine/scene.h"

namespace engine {

// Computes pixel rectangles and opacity by walking up the object tree, and turns touches into
// button clicks. Rect() resolves each element against its nearest ancestor with a UiRect, or
// against the screen, on every call, so nothing cached can go stale. Process() finds the widget
// under a new touch with HitTest() and remembers a pressed button in presses_ until the same
// finger lifts or is canceled.
float UiSystem::Scale() {
  const Screen& s = Ctx().screen;
  return std::min(s.width / ReferenceWidth, s.height / ReferenceHeight);
}

UiBox UiSystem::Rect(const GameObject& o) {
  const UiRect* r = o.GetComponent<UiRect>();
  const Screen& s = Ctx().screen;
  const float k = Scale();
  UiBox parent;
  const GameObject* p = o.parent();
  while (p && !p->GetComponent<UiRect>()) p = p->parent();
  if (p) {
    // Ancestors without a UiRect were skipped above, so plain grouping objects do not affect
    // layout.
    parent = Rect(*p);
  } else if (r && r->ignoreSafeArea) {
    parent = {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
  } else {
    parent = {s.safeLeft, s.safeBottom, s.width - s.safeLeft - s.safeRight, s.height - s.safeTop - s.safeBottom};
  }
  if (!r) return parent;
  if (r->stretch)
    return {parent.x + r->offset.x * k, parent.y + r->offset.y * k, parent.w - 2 * r->offset.x * k,
            parent.h - 2 * r->offset.y * k};
  const float w = r->size.x * k, h = r->size.y * k;
  const float ax = parent.x + r->anchor.x * parent.w + r->offset.x * k;
  const float ay = parent.y + r->anchor.y * parent.h + r->offset.y * k;
  // With k 1, a parent 1080 wide at x 0, anchor and pivot 0.5, offset 0 and size 100, ax is 540
  // and the box starts at 490.
  return {ax - r->pivot.x * w, ay - r->pivot.y * h, w, h};
}

float UiSystem::Alpha(const GameObject& o) {
  float a = 1;
  for (const GameObject* p = &o; p; p = p->parent())
    if (const auto* g = p->GetComponent<CanvasGroup>()) a *= g->alpha;
  return a;
}

namespace {
// One group on the way up is enough to let touches through, whether it is switched off for them or
// practically invisible.
bool BlocksTouches(const GameObject& o) {
  for (const GameObject* p = &o; p; p = p->parent())
    if (const auto* g = p->GetComponent<CanvasGroup>(); g && (!g->blocksRaycasts || g->alpha <= 0.001f)) return false;
  return true;
}
}  // namespace

GameObject* UiSystem::HitTest(const std::vector<Scene*>& scenes, Vector2 point) {
  GameObject* hit = nullptr;  // the last in draw order wins: it is drawn on top
  for (Scene* scene : scenes) {
    if (!scene) continue;
    for (const auto& root : scene->roots()) {
      root->VisitHierarchy(false, [&](const GameObject& o) {
        if (o.destroying()) return true;
        const auto* img = o.GetComponent<UiImage>();
        const bool target = (img && img->enabled && img->raycastTarget) || o.GetComponent<UiButton>();
        if (target && o.GetComponent<UiRect>() && BlocksTouches(o) && Rect(o).Contains(point))
          hit = const_cast<GameObject*>(&o);
        return true;
      });
    }
  }
  return hit;
}

void UiSystem::Process(Input& input, const std::vector<Scene*>& scenes) {
  for (const Touch& t : input.allTouches()) {
    if (t.phase == TouchPhase::Began) {
      GameObject* hit = HitTest(scenes, t.position);
      // A touch that hits no widget stays unclaimed. One that hits a plain image is claimed even
      // without a button above it.
      if (!hit) continue;
      input.ClaimTouch(t.fingerId);
      UiButton* button = nullptr;
      // The hit may be an image inside a button, so the nearest button at or above it takes the
      // press.
      for (GameObject* p = hit; p && !button; p = p->parent()) button = p->GetComponent<UiButton>();
      if (button && button->interactable) {
        button->pressed = true;
        presses_.push_back({t.fingerId, Ref<UiButton>(button)});
      }
    } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
      for (auto it = presses_.begin(); it != presses_.end(); ++it) {
        if (it->fingerId != t.fingerId) continue;
        // Copied because erase ends the life of the entry, and erased before Click() because the
        // callback can run arbitrary code.
        Press press = *it;
        presses_.erase(it);
        if (UiButton* b = press.button.get()) {
          b->pressed = false;
          if (t.phase == TouchPhase::Ended && b->gameObject()->activeInHierarchy() &&
              Rect(*b->gameObject()).Contains(t.position))
            b->Click();
        }
        break;
      }
    }
  }
}

}  // namespace engine
