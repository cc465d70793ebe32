// UI widgets on a screen-space canvas: rectangles anchored to their parent, images, texts, buttons,
// sliders, opacity groups, and world-space texts. Canvas units are pixels of a 1080x1920 portrait
// reference screen, scaled to fit the real one. Rectangles use y up, as touches do.
#pragma once
#include <functional>
#include <string>

#include "engine/input.h"
#include "engine/object.h"

namespace engine {

class Scene;

struct UiBox {
  float x = 0, y = 0, w = 0, h = 0;  // pixels, bottom-left corner, y up
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  // Do the two rectangles share any area (touching edges do not count)?
  bool Overlaps(const UiBox& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  Vector2 Center() const { return {x + w / 2, y + h / 2}; }
};

// Position and size of a UI element relative to its parent element (or the safe screen area).
class UiRect : public Component {
 public:
  ENGINE_COMPONENT(UiRect)
  Vector2 anchor{0.5f, 0.5f};  // point of the parent rectangle, 0..1
  Vector2 pivot{0.5f, 0.5f};   // point of this rectangle placed at the anchor, 0..1
  Vector2 offset{};            // canvas units
  Vector2 size{100, 100};      // canvas units
  bool stretch = false;        // fill the parent, inset by `offset` on each side
  bool ignoreSafeArea = false; // for full-screen backdrops on a root element
  void HashDrawn(DrawHasher& h) const override {
    h.Add(anchor);
    h.Add(pivot);
    h.Add(offset);
    h.Add(size);
    h.Add(stretch);
    h.Add(ignoreSafeArea);
  }
};

class UiImage : public Component {
 public:
  ENGINE_COMPONENT(UiImage)
  const Sprite* sprite = nullptr;  // none: a filled (rounded) rectangle in `color`
  Color color = Color::White();
  float cornerRadius = 0;  // canvas units, for plain rectangles
  bool raycastTarget = true;
  bool preserveAspect = true;
  void HashDrawn(DrawHasher& h) const override {
    h.Add(sprite);
    h.Add(color);
    h.Add(cornerRadius);
    h.Add(preserveAspect);
  }
};

enum class TextAlign { Left, Center, Right };

class UiText : public Component {
 public:
  ENGINE_COMPONENT(UiText)
  std::string text;
  float fontSize = 48;  // canvas units
  Color color = Color::White();
  TextAlign align = TextAlign::Center;
  bool bold = false;
  // Counts the fades started on this text; a fade steps only while it is the newest.
  int fadeGeneration = 0;
  void HashDrawn(DrawHasher& h) const override {
    h.Add(text);
    h.Add(fontSize);
    h.Add(color);
    h.Add(align);
    h.Add(bold);
  }
};

class UiButton : public Component {
 public:
  ENGINE_COMPONENT(UiButton)
  std::function<void()> onClick;
  bool interactable = true;
  bool pressed = false;  // a finger or the pointer is down on it
  // The button's image darkens while pressed and fades while it cannot be pressed.
  void HashDrawn(DrawHasher& h) const override {
    h.Add(interactable);
    h.Add(pressed);
  }
  void Click() {
    if (interactable && onClick) onClick();
  }
};

class UiSlider : public Component {
 public:
  ENGINE_COMPONENT(UiSlider)
  float minValue = 0, maxValue = 1, value = 0;
  Color background = Color::Hex(0x333333);
  Color fill = Color::Hex(0x44ccbb);
  void HashDrawn(DrawHasher& h) const override {
    h.Add(minValue);
    h.Add(maxValue);
    h.Add(value);
    h.Add(background);
    h.Add(fill);
  }
  float Normalized() const { return maxValue > minValue ? (value - minValue) / (maxValue - minValue) : 0; }
};

// Multiplies the opacity of an element and its children; can block touches.
class CanvasGroup : public Component {
 public:
  ENGINE_COMPONENT(CanvasGroup)
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  void HashDrawn(DrawHasher& h) const override { h.Add(alpha); }
};

// Text drawn in the world, at the object's transform. Size is the letter height in world units.
class WorldText : public Component {
 public:
  ENGINE_COMPONENT(WorldText)
  std::string text;
  float size = 0.5f;
  Color color = Color::White();
  TextAlign align = TextAlign::Center;
  int sortingOrder = 0;
  // Counts the fades started on this text; a fade steps only while it is the newest.
  int fadeGeneration = 0;
  void HashDrawn(DrawHasher& h) const override {
    h.Add(text);
    h.Add(size);
    h.Add(color);
    h.Add(align);
    h.Add(sortingOrder);
  }
};

// Layout and touch handling of the canvas.
class UiSystem {
 public:
  static constexpr float ReferenceWidth = 1080, ReferenceHeight = 1920;
  // Pixels per canvas unit for the current screen.
  static float Scale();
  // The rectangle of a UI element in screen pixels.
  static UiBox Rect(const GameObject& o);
  // The opacity of an element after every CanvasGroup above it.
  static float Alpha(const GameObject& o);
  // Is the element (or an ancestor) the root of a UI tree? Elements need a UiRect.
  static bool IsUi(const GameObject& o) { return o.GetComponent<UiRect>() != nullptr; }

  // Engine internals: routes touches that begin on widgets to them and clicks buttons.
  void Process(Input& input, const std::vector<Scene*>& scenes);
  // The topmost widget that takes touches at a point, or nullptr.
  static GameObject* HitTest(const std::vector<Scene*>& scenes, Vector2 point);

 private:
  struct Press {
    int fingerId;
    Ref<UiButton> button;
  };
  std::vector<Press> presses_;
};

}  // namespace engine
