// The screens' UI kit: layout helpers, themed widgets and vector icons.
#include "scenes/ui_kit.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/camera.h"
#include "engine/context.h"
#include "services/settings_controller.h"

namespace ui_kit {

using engine::Color;
using engine::GameObject;
using engine::Vector2;

// Builds the screens' widgets from plain scene objects: a canvas with a Frame of reference size,
// and in it panels, labels, icons, buttons, toggles and popups, placed by MakeRect from a Layout.
// The Make functions set the look once. After that PopupStack and PinToSafeEdges adjust their
// objects in every Update, and a ToggleView repaints itself after each click. MakeLabel applies
// the text scale while it builds, so it uses the setting of that moment. Icon supplies the
// pictures, drawing vector art where the resources have no sprite.
GameObject* MakeCanvas(engine::Scene& scene, const std::string& name, bool backdrop) {
  GameObject* root = scene.CreateObject(name);
  auto* rect = root->AddComponent<engine::UiRect>();
  // The root covers the whole screen, outside the safe area too, so that a backdrop leaves no bare
  // strips at the edges.
  rect->stretch = true;
  rect->ignoreSafeArea = true;
  if (backdrop) {
    auto* image = root->AddComponent<engine::UiImage>();
    image->color = theme::Background;
    image->raycastTarget = false;
  }
  // Callers get the Frame and not the root, so their offsets are in reference units and their
  // paths start with "Canvas/Frame".
  return MakeRect(root, "Frame", {.size = {engine::UiSystem::ReferenceWidth, engine::UiSystem::ReferenceHeight}});
}

GameObject* MakeCamera(engine::Scene& scene) {
  GameObject* o = scene.CreateObject("Main Camera");
  auto* camera = o->AddComponent<engine::Camera>();
  camera->background = theme::Background;
  scene.mainCamera = camera;
  return o;
}

GameObject* MakeRect(GameObject* parent, const std::string& name, const Layout& layout) {
  GameObject* o = parent->CreateChild(name);
  auto* r = o->AddComponent<engine::UiRect>();
  r->anchor = layout.anchor;
  r->offset = layout.offset;
  r->size = layout.size;
  r->pivot = layout.pivot;
  return o;
}

GameObject* MakePanel(GameObject* parent, const std::string& name, const Layout& layout, Color color, float radius) {
  GameObject* o = MakeRect(parent, name, layout);
  auto* img = o->AddComponent<engine::UiImage>();
  img->color = color;
  img->cornerRadius = radius;
  // Panels let touches through; otherwise a button's own face would take the press meant for the
  // button.
  img->raycastTarget = false;
  return o;
}

engine::UiText* MakeLabel(GameObject* parent, const std::string& name, const Layout& layout, const std::string& text,
                          float fontSize, Color color, engine::TextAlign align, bool bold) {
  auto* t = MakeRect(parent, name, layout)->AddComponent<engine::UiText>();
  t->text = text;
  // Larger text grows every label, as far as its box is tall (boxes give a line some air).
  const float scaled = fontSize * Assets::Scripts::SettingsController::TextScale();
  // The box height caps the growth, but the result never drops below the size asked for. With a
  // scale of 1.3, size 60 becomes 78 in a box 100 tall, 63 in one 70 tall, and stays 60 in one 60
  // tall, where the cap would be 54.
  t->fontSize = layout.size.y > 0 ? std::max(fontSize, std::min(scaled, layout.size.y * 0.9f)) : scaled;
  t->color = color;
  t->align = align;
  t->bold = bold;
  return t;
}

engine::UiImage* MakeIcon(GameObject* parent, const std::string& name, const Layout& layout,
                          const engine::Sprite* sprite) {
  auto* img = MakeRect(parent, name, layout)->AddComponent<engine::UiImage>();
  img->sprite = sprite;
  img->raycastTarget = false;
  return img;
}

// Returns the popup inactive: the caller fills its "Panel" child and then activates the popup to
// open it.
GameObject* MakePopup(GameObject* parent, const std::string& name, engine::Vector2 panelSize) {
  GameObject* root = MakeRect(parent, name, {});
  auto* rect = root->GetComponent<engine::UiRect>();
  rect->stretch = true;
  // The dim layer reaches past the portrait frame to the whole screen.
  rect->offset = {-2000, -2000};
  auto* dim = root->AddComponent<engine::UiImage>();
  dim->color = theme::Shadow;
  GameObject* panel = MakePanel(root, "Panel", {.size = panelSize}, theme::Panel, theme::Radius * 1.5f);
  // The panel sits in the frame, not in the enlarged dim layer.
  panel->GetComponent<engine::UiRect>()->offset = {};
  // PopupStack needs both components: it shows and hides through the CanvasGroup and recognises a
  // popup by its ModalPopup.
  root->AddComponent<engine::CanvasGroup>();
  root->AddComponent<ModalPopup>();
  // One stack serves all popups of a parent, so only the first popup adds it.
  if (!parent->GetComponent<PopupStack>()) parent->AddComponent<PopupStack>();
  root->SetActive(false);
  return root;
}

// Keeps open_ in the order of opening: closed or destroyed popups drop out, newly active ones join
// at the back, and only the last is visible and takes touches. With A and then B open the list is
// [A, B]; once B closes it is [A], and A shows again.
void PopupStack::Update() {
  std::erase_if(open_, [](const engine::Ref<GameObject>& p) { return !p || !p->activeSelf(); });
  // Popups activated between the same two updates join in child order, so the later child ends on
  // top.
  for (const auto& c : gameObject()->children()) {
    if (c->destroying() || !c->activeSelf() || !c->GetComponent<ModalPopup>()) continue;
    if (std::none_of(open_.begin(), open_.end(), [&](const auto& p) { return p.get() == c.get(); }))
      open_.emplace_back(c.get());
  }
  for (const auto& p : open_)
    if (auto* group = p->GetComponent<engine::CanvasGroup>()) {
      const bool top = p.get() == open_.back().get();
      // A covered popup is made invisible but stays active. Deactivating it would make the erase
      // above drop it, and it would not come back when the top one closes.
      group->alpha = top ? 1.0f : 0.0f;
      group->blocksRaycasts = top;
      group->interactable = top;
    }
}

// Tests each entry again, because a popup may have closed since the last Update. One opened since
// then is not seen until the next Update. Returns null when none is open.
GameObject* PopupStack::Top() const {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    if (*it && (*it)->activeSelf()) return it->get();
  return nullptr;
}

// Works the position out again in every Update, so it follows changes of screen size and safe
// area. Does nothing unless the object has a UiRect, its parent has one too, and at least one of
// top and bottom is set.
void PinToSafeEdges::Update() {
  auto* r = gameObject()->GetComponent<engine::UiRect>();
  const GameObject* parent = gameObject()->parent();
  if (!r || !parent || !parent->GetComponent<engine::UiRect>() || (!top && !bottom)) return;
  const engine::Screen& s = engine::Ctx().screen;
  // Pixels per layout unit. The sums below are in pixels while UiRect fields are in layout units,
  // hence the divisions; the lower bound keeps a scale of zero from dividing by zero.
  const float k = std::max(engine::UiSystem::Scale(), 1e-6f);
  const engine::UiBox p = engine::UiSystem::Rect(*parent);
  // Heights count up from the bottom of the screen: with a height of 2400 and a top inset of 100,
  // the upper limit is 2300.
  const float safeTop = static_cast<float>(s.height) - s.safeTop, safeBottom = s.safeBottom;
  r->stretch = false;
  if (top && bottom) {
    // As wide as the parent, as a stretched element is.
    r->anchor.x = r->pivot.x = 0.5f;
    r->offset.x = 0;
    r->size.x = p.w / k;
    r->anchor.y = r->pivot.y = 0.5f;
    // Fills the span between the two limits. For limits 2300 and 60, a parent from 0 to 2400 and a
    // scale of 1, the height is 2240 and the offset 1180 - 1200 = -20.
    r->size.y = (safeTop - safeBottom) / k;
    r->offset.y = ((safeTop + safeBottom) / 2 - (p.y + p.h / 2)) / k;
  } else if (top) {
    // Only vertical fields change when one edge is pinned, so the element keeps its x and its
    // size. A parent top at 2400 and a limit of 2300 give an offset of -100 pixels, or -50 units
    // at a scale of 2.
    r->anchor.y = r->pivot.y = 1;
    r->offset.y = (safeTop - (p.y + p.h)) / k;
  } else {
    r->anchor.y = r->pivot.y = 0;
    r->offset.y = (safeBottom - p.y) / k;
  }
}

// The UiButton sits on the outer object; shadow, face and label are its children, made in that
// order so that each is drawn over the one before. The parts are returned so that a caller can
// adjust them, as the resume offer does with its labels.
Button MakeButton(GameObject* parent, const std::string& name, const Layout& layout, const std::string& label,
                  std::function<void()> onClick, ButtonStyle style) {
  Button b;
  b.object = MakeRect(parent, name, layout);
  b.button = b.object->AddComponent<engine::UiButton>();
  b.button->onClick = std::move(onClick);
  const bool primary = style == ButtonStyle::Primary;
  // Half the height gives fully round ends; the theme's radius limits the rounding of taller
  // buttons.
  const float radius = std::min(layout.size.y / 2, theme::Radius * 1.5f);
  // A drop shadow under the face; neither takes touches, the button object does.
  auto* shadow = MakePanel(b.object, "Shadow", {.offset = {0, -12}, .size = layout.size}, theme::Shadow, radius);
  (void)shadow;
  GameObject* face = MakePanel(b.object, "Face", {.size = layout.size}, primary ? theme::Accent : theme::PanelRaised,
                               radius);
  b.face = face->GetComponent<engine::UiImage>();
  // A primary label grows with its button up to 96: a height of 150 gives 67.5, while 220 would
  // give 99 and is capped. Secondary labels ask for BodySize at any height.
  const float fontSize = primary ? std::min(96.0f, layout.size.y * 0.45f) : theme::BodySize;
  // The label's box keeps a margin inside the face: a label too long for it shrinks rather than
  // run to the face's edges.
  const float margin = std::min(theme::ButtonMargin, layout.size.x / 6);
  b.label = MakeLabel(b.object, "Label", {.size = {layout.size.x - 2 * margin, layout.size.y}}, label, fontSize,
                      primary ? theme::Background : theme::Text, engine::TextAlign::Center, true);
  return b;
}

// Takes the state from isOn each time and paints the parts that are set. Any part may be null, as
// the icon is until a settings row assigns it. Without isOn the switch counts as off.
void ToggleView::Refresh() {
  shownOn = isOn && isOn();
  if (track)
    if (auto* img = track->GetComponent<engine::UiImage>()) img->color = shownOn ? theme::Accent : theme::Off;
  if (knob)
    if (auto* r = knob->GetComponent<engine::UiRect>()) {
      // The knob sits against the end of its side of the track.
      const float inset = 10;
      // Anchor and pivot change sides together, so the knob's outer edge lies 10 units inside the
      // right end when on and inside the left end when off.
      r->anchor = {shownOn ? 1.0f : 0.0f, 0.5f};
      r->pivot = {shownOn ? 1.0f : 0.0f, 0.5f};
      r->offset = {shownOn ? -inset : inset, 0};
    }
  if (stateLabel)
    if (auto* t = stateLabel->GetComponent<engine::UiText>()) {
      t->text = shownOn ? "ON" : "OFF";
      t->color = shownOn ? theme::Accent : theme::TextDim;
    }
  if (icon)
    if (auto* img = icon->GetComponent<engine::UiImage>()) img->color = shownOn ? Color::White() : Color::White().WithAlpha(0.3f);
}

// The handler runs first and the state is read back afterwards, so the view shows what the setting
// really became instead of assuming that it flipped.
void ToggleView::Toggle() {
  if (onToggle) onToggle();
  Refresh();
}

// The handler captures this view, so a copied view has to bind again before its button works for
// it.
void ToggleView::Bind() {
  if (auto* b = gameObject()->GetComponent<engine::UiButton>()) b->onClick = [this] { Toggle(); };
}

// The map leads from originals to their copies. A part found in it is switched to its copy; one
// that was not copied, such as an icon beside the toggle, keeps its old target.
void ToggleView::RemapReferences(const engine::ObjectMap& map) {
  for (GameObject** o : {&track, &knob, &stateLabel, &icon})
    if (*o)
      if (auto it = map.find(*o); it != map.end()) *o = it->second;
  Bind();
}

Toggle MakeToggle(GameObject* parent, const std::string& name, const Layout& layout, std::function<bool()> isOn,
                  std::function<void()> onToggle) {
  Toggle t;
  t.object = MakeRect(parent, name, layout);
  t.button = t.object->AddComponent<engine::UiButton>();
  t.view = t.object->AddComponent<ToggleView>();
  t.view->isOn = std::move(isOn);
  // The state in words beside the track, so it reads without colour; the track leaves the word room
  // for "OFF" in larger text.
  const float trackW = layout.size.x * 0.58f, h = layout.size.y;
  t.view->stateLabel = MakeLabel(t.object, "State", {.anchor = {0, 0.5f}, .size = {layout.size.x - trackW - 16, h}, .pivot = {0, 0.5f}},
                                 "", theme::SmallSize, theme::TextDim, engine::TextAlign::Left, true)
                           ->gameObject();
  t.view->track = MakePanel(t.object, "Track", {.anchor = {1, 0.5f}, .size = {trackW, h}, .pivot = {1, 0.5f}},
                            theme::Off, h / 2);
  // A knob 20 smaller than the track's height leaves 10 above and below, the same as the inset in
  // Refresh.
  t.view->knob = MakePanel(t.view->track, "Knob", {.size = {h - 20, h - 20}}, theme::Text, (h - 20) / 2);
  t.view->onToggle = std::move(onToggle);
  t.view->Bind();
  // Has to come last: it writes the word into the still empty label and places the knob, and needs
  // isOn and the parts for that.
  t.view->Refresh();
  return t;
}

// ---- Icons ----

namespace {

using engine::VectorArt;
using engine::VectorPath;

// Corners lie on an ellipse, counter-clockwise from startDeg. Six from 90 degrees make a hex with
// a corner at the top; 20 pass for a circle.
std::vector<Vector2> Polygon(Vector2 c, float rx, float ry, int n, float startDeg) {
  std::vector<Vector2> pts;
  for (int i = 0; i < n; ++i) {
    const float a = (startDeg + 360.0f * i / n) * engine::mathf::Deg2Rad;
    pts.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
  return pts;
}

// Returns steps + 1 points, both ends included. Steps must be at least 1, as it is the divisor.
std::vector<Vector2> Arc(Vector2 c, float r, float fromDeg, float toDeg, int steps = 16) {
  std::vector<Vector2> pts;
  for (int i = 0; i <= steps; ++i) {
    const float a = (fromDeg + (toDeg - fromDeg) * i / steps) * engine::mathf::Deg2Rad;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return pts;
}

// The icons are drawn around the origin, within about -0.5 to 0.5 each way, to suit the sprite
// size of 1 by 1 that Icon sets.
VectorPath Fill(std::vector<Vector2> pts, Color c) { return engine::FillPath(std::move(pts), c); }
VectorPath Line(std::vector<Vector2> pts, Color c, float width) { return engine::StrokePath(std::move(pts), c, width, false); }

// Both states share the speaker's body; on adds two sound waves, off adds a cross and the dim
// colour.
VectorArt Speaker(bool on) {
  const Color c = on ? theme::Accent : theme::TextDim;
  VectorArt art;
  art.paths.push_back(Fill({{-0.36f, -0.12f}, {-0.2f, -0.12f}, {-0.2f, 0.12f}, {-0.36f, 0.12f}}, c));
  art.paths.push_back(Fill({{-0.2f, -0.12f}, {0.02f, -0.32f}, {0.02f, 0.32f}, {-0.2f, 0.12f}}, c));
  if (on) {
    art.paths.push_back(Line(Arc({0.02f, 0}, 0.16f, -45, 45), c, 0.055f));
    art.paths.push_back(Line(Arc({0.02f, 0}, 0.3f, -50, 50), c, 0.055f));
  } else {
    art.paths.push_back(Line({{0.12f, -0.14f}, {0.38f, 0.14f}}, c, 0.06f));
    art.paths.push_back(Line({{0.12f, 0.14f}, {0.38f, -0.14f}}, c, 0.06f));
  }
  return art;
}

VectorArt Note(bool on) {
  const Color c = on ? theme::Accent : theme::TextDim;
  VectorArt art;
  art.paths.push_back(Fill(Polygon({-0.1f, -0.24f}, 0.14f, 0.1f, 20, 0), c));
  art.paths.push_back(Fill({{0.0f, -0.24f}, {0.05f, -0.24f}, {0.05f, 0.34f}, {0.0f, 0.34f}}, c));
  art.paths.push_back(Fill({{0.05f, 0.34f}, {0.28f, 0.2f}, {0.28f, 0.08f}, {0.05f, 0.2f}}, c));
  // The stroke takes the text colour so that it stands out from the dimmed note.
  if (!on) art.paths.push_back(Line({{-0.38f, -0.38f}, {0.38f, 0.38f}}, theme::Text, 0.06f));
  return art;
}

VectorArt RotateArrow() {
  VectorArt art;
  art.paths.push_back(Line(Arc({0, 0}, 0.28f, 60, 330, 24), theme::Accent, 0.07f));
  // Arrowhead at the arc's start, pointing along the turn.
  const Vector2 tip = Arc({0, 0}, 0.28f, 60, 60, 1)[0];
  art.paths.push_back(Fill({{tip.x - 0.14f, tip.y + 0.02f}, {tip.x + 0.06f, tip.y + 0.14f}, {tip.x + 0.04f, tip.y - 0.1f}},
                           theme::Accent));
  return art;
}

VectorArt Logo() {
  // A flower of seven hexes: the core in the middle, the first ring around it.
  VectorArt art;
  // Centres of touching hexes lie sqrt(3) times the radius apart, here about 0.242. Each hex is
  // drawn at 92 percent, which leaves a gap between neighbours.
  const float r = 0.14f, step = std::sqrt(3.0f) * r;
  art.paths.push_back(Fill(Polygon({0, 0}, r * 0.92f, r * 0.92f, 6, 90), theme::Core));
  for (int k = 0; k < 6; ++k) {
    const float a = 60.0f * k * engine::mathf::Deg2Rad;
    const Color c = k % 2 ? theme::Accent : theme::AccentShade;
    art.paths.push_back(Fill(Polygon({step * std::cos(a), step * std::sin(a)}, r * 0.92f, r * 0.92f, 6, 90), c));
  }
  return art;
}

// Two hexes, each with a mark of its own: the ring-marks switch.
VectorArt MarkedHexes() {
  VectorArt art;
  art.paths.push_back(Fill(Polygon({-0.17f, 0.1f}, 0.2f, 0.2f, 6, 90), theme::Accent));
  art.paths.push_back(Fill(Polygon({-0.17f, 0.1f}, 0.07f, 0.07f, 20, 0), theme::Text));
  art.paths.push_back(Fill(Polygon({0.17f, -0.1f}, 0.2f, 0.2f, 6, 90), theme::AccentShade));
  art.paths.push_back(Fill(Polygon({0.17f, -0.1f}, 0.09f, 0.09f, 3, 90), theme::Text));
  return art;
}

// Three lines easing to a stop: calm motion.
VectorArt CalmLines() {
  VectorArt art;
  for (int i = 0; i < 3; ++i) {
    // The lines end together at 0.3 but start at -0.34, -0.24 and -0.14, with alpha 1, 0.75 and
    // 0.5.
    const float y = 0.2f - 0.2f * i, x0 = -0.34f + 0.1f * i;
    art.paths.push_back(Line({{x0, y}, {0.3f, y}}, theme::Accent.WithAlpha(1.0f - 0.25f * i), 0.07f));
  }
  return art;
}

// A large and a small letter A.
VectorArt Letters() {
  VectorArt art;
  const Color c = theme::Accent;
  art.paths.push_back(Line({{-0.36f, -0.3f}, {-0.14f, 0.32f}, {0.08f, -0.3f}}, c, 0.07f));
  art.paths.push_back(Line({{-0.26f, -0.06f}, {-0.02f, -0.06f}}, c, 0.06f));
  art.paths.push_back(Line({{0.12f, -0.3f}, {0.24f, 0.04f}, {0.36f, -0.3f}}, c, 0.05f));
  return art;
}

// A phone between two buzz marks.
VectorArt Phone() {
  VectorArt art;
  const Color c = theme::Accent;
  // The last point repeats the first to close the outline.
  art.paths.push_back(Line({{-0.12f, -0.3f}, {0.12f, -0.3f}, {0.12f, 0.3f}, {-0.12f, 0.3f}, {-0.12f, -0.3f}}, c, 0.06f));
  for (const float side : {-1.0f, 1.0f})
    art.paths.push_back(Line({{0.24f * side, -0.16f}, {0.3f * side, -0.05f}, {0.24f * side, 0.05f}, {0.3f * side, 0.16f}}, c, 0.045f));
  return art;
}

VectorArt Hex() {
  VectorArt art;
  // The low alpha keeps the hexes faint behind the main screen's text.
  art.paths.push_back(Fill(Polygon({0, 0}, 0.5f, 0.5f, 6, 90), theme::Accent.WithAlpha(0.07f)));
  return art;
}

}  // namespace

// A sprite in the resources under "UI/" wins over the drawn one. A drawn sprite is added under the
// same folder and name, so later calls find it and get the same pointer, which the screen tests
// rely on when they compare sprites. A name known to neither gives null.
const engine::Sprite* Icon(const std::string& name) {
  auto& res = engine::Ctx().resources;
  if (const engine::Sprite* s = res.LoadSprite("UI/" + name)) return s;
  VectorArt art;
  if (name == "MusicOn" || name == "MusicOff")
    art = Note(name == "MusicOn");
  else if (name == "SoundOn" || name == "SoundOff")
    art = Speaker(name == "SoundOn");
  else if (name == "Rotate")
    art = RotateArrow();
  else if (name == "Logo")
    art = Logo();
  else if (name == "RingMarks")
    art = MarkedHexes();
  else if (name == "Calm")
    art = CalmLines();
  else if (name == "LargeText")
    art = Letters();
  else if (name == "Vibrate")
    art = Phone();
  else if (name == "Hex")
    art = Hex();
  else
    return nullptr;
  engine::Sprite s;
  s.folder = "UI";
  s.name = name;
  s.size = {1, 1};
  s.art = std::make_shared<const VectorArt>(std::move(art));
  return res.AddSprite(std::move(s));
}

}  // namespace ui_kit
