// A small kit for the game's screens: theme colours, a full-screen canvas with a portrait frame,
// panels, labels, buttons with a label, on/off toggles and the vector icons they show.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace ui_kit {

// Dark navy with teal accents.
namespace theme {
constexpr engine::Color Background = engine::Color::Hex(0x0b1626);
constexpr engine::Color Panel = engine::Color::Hex(0x13263d);
constexpr engine::Color PanelRaised = engine::Color::Hex(0x1c3552);
constexpr engine::Color Accent = engine::Color::Hex(0x2ec4b6);
constexpr engine::Color AccentShade = engine::Color::Hex(0x1a8a80);
constexpr engine::Color Core = engine::Color::Hex(0xf4a259);
constexpr engine::Color Text = engine::Color::Hex(0xeaf4f4);
constexpr engine::Color TextDim = engine::Color::Hex(0x8aa6b8);
constexpr engine::Color Off = engine::Color::Hex(0x3a4a5c);
constexpr engine::Color Shadow = engine::Color::Hex(0x050b14, 0.6f);
constexpr float Radius = 36;
constexpr float TitleSize = 160;
constexpr float HeadingSize = 110;
constexpr float BodySize = 64;
constexpr float SmallSize = 40;
// Between a button's label and the edges of its face.
constexpr float ButtonMargin = 24;
}  // namespace theme

// Where an element sits in its parent, in canvas units (1080x1920 portrait reference).
struct Layout {
  engine::Vector2 anchor{0.5f, 0.5f};
  engine::Vector2 offset{};
  engine::Vector2 size{100, 100};
  engine::Vector2 pivot{0.5f, 0.5f};
};

// A full-screen root and, inside it, a centred 1080x1920 frame that always fits the
// screen (a portrait column on a landscape desktop window). Returns the frame.
// With `backdrop` false the canvas is see-through, for a HUD over the world.
engine::GameObject* MakeCanvas(engine::Scene& scene, const std::string& name = "Canvas", bool backdrop = true);
// The scene's camera object, set as its main camera.
engine::GameObject* MakeCamera(engine::Scene& scene);

engine::GameObject* MakeRect(engine::GameObject* parent, const std::string& name, const Layout& layout);
// A rounded rectangle that does not take touches.
engine::GameObject* MakePanel(engine::GameObject* parent, const std::string& name, const Layout& layout,
                              engine::Color color = theme::Panel, float radius = theme::Radius);
engine::UiText* MakeLabel(engine::GameObject* parent, const std::string& name, const Layout& layout,
                          const std::string& text, float fontSize = theme::BodySize,
                          engine::Color color = theme::Text, engine::TextAlign align = engine::TextAlign::Center,
                          bool bold = false);
// A picture that does not take touches.
engine::UiImage* MakeIcon(engine::GameObject* parent, const std::string& name, const Layout& layout,
                          const engine::Sprite* sprite);

// A modal popup under `parent`: a dimmed full-screen layer that takes every touch, with a centred
// panel (the child "Panel"). It starts hidden. The popups of one parent show one at a time (see
// PopupStack).
engine::GameObject* MakePopup(engine::GameObject* parent, const std::string& name, engine::Vector2 panelSize);

// Marks a popup root for its parent's PopupStack.
class ModalPopup : public engine::Component {
 public:
  ENGINE_COMPONENT(ModalPopup)
};

// One popup at a time among the ModalPopup children of its object: the one shown last is drawn and
// takes the touches; the others stay open underneath, unseen and untouchable (their logic still
// sees them shown), and come back when the ones above close.
class PopupStack : public engine::Component {
 public:
  ENGINE_COMPONENT(PopupStack)
  void Start() override { Update(); }
  void Update() override;
  // The popup on top, or null when none is open.
  engine::GameObject* Top() const;

 private:
  std::vector<engine::Ref<engine::GameObject>> open_;  // in the order they opened
};

// Keeps an element against the safe screen edge(s) whatever the portrait frame's place: on a
// screen taller than the frame, a bar at the top or bottom of the frame would float inwards. With
// both edges the element spans the safe height and its parent's width.
class PinToSafeEdges : public engine::Component {
 public:
  ENGINE_COMPONENT(PinToSafeEdges)
  bool top = true, bottom = false;
  void Start() override { Update(); }
  void Update() override;
};

enum class ButtonStyle { Primary, Secondary };
struct Button {
  engine::GameObject* object = nullptr;  // holds the UiRect and the UiButton
  engine::UiButton* button = nullptr;
  engine::UiImage* face = nullptr;
  engine::UiText* label = nullptr;
};
Button MakeButton(engine::GameObject* parent, const std::string& name, const Layout& layout, const std::string& label,
                  std::function<void()> onClick, ButtonStyle style = ButtonStyle::Primary);

// Shows a switch as on or off: teal track with the knob right and "ON", or grey with the knob
// left and "OFF". It asks `isOn` whenever it refreshes; a click on its button calls `onToggle`
// and refreshes.
class ToggleView : public engine::Component {
 public:
  ENGINE_COMPONENT(ToggleView)
  std::function<bool()> isOn;
  std::function<void()> onToggle;
  engine::GameObject* track = nullptr;
  engine::GameObject* knob = nullptr;
  engine::GameObject* stateLabel = nullptr;
  // The row's picture, dimmed while the switch is off (null: left alone).
  engine::GameObject* icon = nullptr;
  bool shownOn = false;

  void Start() override { Refresh(); }
  void Refresh();
  void Toggle();
  // Points the button on the same object at this view (again after a copy).
  void Bind();
  void RemapReferences(const engine::ObjectMap& map) override;
};

struct Toggle {
  engine::GameObject* object = nullptr;
  engine::UiButton* button = nullptr;
  ToggleView* view = nullptr;
};
// A switch; a click calls `onToggle`, then shows the state `isOn` reports.
Toggle MakeToggle(engine::GameObject* parent, const std::string& name, const Layout& layout,
                  std::function<bool()> isOn, std::function<void()> onToggle);

// The kit's pictures, made from vector shapes on first use (folder "UI"): "MusicOn", "MusicOff",
// "SoundOn", "SoundOff", "Rotate", "Logo", "Hex". Null for an unknown name.
const engine::Sprite* Icon(const std::string& name);

}  // namespace ui_kit
