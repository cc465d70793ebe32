// Hint fades of the guided levels.
#include "tutorial/tutorial_hints.h"

#include <stdexcept>

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/context.h"
#include "board/board.h"
#include "board/element.h"
#include "play/game_controller.h"
#include "play/hud.h"

namespace Assets::Scripts::Tutorial {

namespace {
template <class T>
void Remap(T*& p, const engine::ObjectMap& map) {
  if (!p) return;
  if constexpr (std::is_same_v<T, engine::GameObject>) {
    if (auto it = map.find(p); it != map.end()) p = it->second;
  } else {
    if (auto it = map.find(p->gameObject()); it != map.end()) p = it->second->template GetComponent<T>();
  }
}
}  // namespace

void TutorialHints::RemapReferences(const engine::ObjectMap& map) { Remap(m_tutorialObjectsParent, map); }

engine::GameObject& TutorialHints::Hint(const std::string& child) const {
  if (!m_tutorialObjectsParent) throw std::runtime_error("No parent of the hint objects is set");
  for (const auto& c : m_tutorialObjectsParent->children())
    if (c->name == child && !c->destroying()) return *c;
  throw std::runtime_error("Hint object not found: " + child);
}

engine::WorldText* TutorialHints::Text(const std::string& child, const std::string& textObject) const {
  engine::GameObject* text = Hint(child).Find(textObject);
  if (!text) throw std::runtime_error("Hint text not found: " + child + "/" + textObject);
  return text->GetComponent<engine::WorldText>();
}

engine::Sequence TutorialHints::FadeInAndEnable(const std::string& child, const std::string& textObject) {
  try {
    Hint(child).SetActive(true);
  } catch (const std::exception& e) {
    engine::Ctx().log.Error(e.what());
    return {};
  }
  return FadeIn(child, textObject);
}

engine::Sequence TutorialHints::FadeIn(const std::string& child, const std::string& textObject) {
  try {
    Hint(child).SetActive(true);
    if (engine::WorldText* text = Text(child, textObject)) return TextFade::FadeInText(1, text);
  } catch (const std::exception& e) {
    engine::Ctx().log.Error(e.what());
  }
  return {};
}

engine::Sequence TutorialHints::FadeOut(const std::string& child, const std::string& textObject) {
  try {
    if (engine::WorldText* text = Text(child, textObject)) {
      engine::Ctx().log.Info("Fading out!");
      return TextFade::FadeOutText(1, text);
    }
  } catch (const std::exception& e) {
    engine::Ctx().log.Error(e.what());
  }
  return {};
}

engine::Sequence TutorialHints::FadeOutAndDisable(std::string child, std::string textObject) {
  // A hint that is not up has nothing to fade out: a quick player may be past it already. A missing
  // one goes the usual way, so its error is logged.
  engine::WorldText* text = nullptr;
  try {
    text = Text(child, textObject);
  } catch (const std::exception&) {
  }
  if (text && !Hint(child).activeSelf()) {
    co_await engine::NextFrame();
    co_return;
  }
  const int before = text ? text->fadeGeneration : 0;
  co_await Await(FadeOut(child, textObject));
  // A later fade-in on the same text took over: the hint is wanted again and stays.
  if (text && text->fadeGeneration != before + 1) co_return;
  try {
    if (Text(child, textObject)) Hint(child).SetActive(false);
  } catch (const std::exception& e) {
    engine::Ctx().log.Error(e.what());
  }
}

void TutorialHints::DisableObject(const std::string& child) {
  try {
    Hint(child).SetActive(false);
  } catch (const std::exception& e) {
    engine::Ctx().log.Error(e.what());
  }
}

engine::Sequence TutorialHints::Await(engine::Sequence fade) {
  if (fade.valid())
    co_await fade;
  else
    co_await engine::NextFrame();
}

void HintPlate::Update() {
  auto* renderer = gameObject()->GetComponent<engine::SpriteRenderer>();
  if (renderer && text) renderer->color.a = opacity * engine::mathf::Clamp01(text->color.a);
}

void HintPlate::RemapReferences(const engine::ObjectMap& map) { Remap(text, map); }

}  // namespace Assets::Scripts::Tutorial

namespace Assets::Scripts::Tutorial {

namespace {

// A DejaVu Sans line is about this many letter heights wide per character (letters of mixed case,
// spaces and punctuation), and its lines this many letter heights apart.
constexpr float CharWidth = 0.8f, LineStep = 1.65f;
// Room round the text inside the plate, in letter heights: each side, and top plus bottom.
constexpr float SidePad = 1.0f, EndsPad = 1.6f;
// The smallest letter the plate may shrink its text to, as a share of the screen's width: a
// phone's text no smaller than 12 sp (about 2.6 px a dp on a 1080-px-wide phone: 1 dp is 1/411
// of the width, and a letter is about 0.73 of the font size).
constexpr float MinLetterPerWidth = 12.0f * 0.73f / 411.0f;

// The screen rectangle (pixels, y up) that an element container's pictures cover.
bool ScreenSpan(const ElementContainer* shape, const engine::Camera& camera, float& x0, float& x1) {
  if (!shape) return false;
  bool any = false;
  // A cell is one world unit tall; its hex reaches a little further to the sides.
  const float half = 0.6f;
  for (Element* e : shape->Elements()) {
    const engine::Vector3 p = e->transform().position();
    for (const float dx : {-half, half}) {
      const float sx = camera.WorldToScreenPoint({p.x + dx, p.y, p.z}).x;
      x0 = any ? std::min(x0, sx) : sx;
      x1 = any ? std::max(x1, sx) : sx;
      any = true;
    }
  }
  return any;
}

}  // namespace

void HintAnchor::Update() {
  engine::Scene* scene = engine::Ctx().scenes.Current();
  engine::Camera* camera = scene ? scene->mainCamera : nullptr;
  if (!camera) return;
  const auto& screen = engine::Ctx().screen;
  const float sw = static_cast<float>(screen.width), sh = static_cast<float>(screen.height);
  const float worldPerPixel = 2 * camera->orthographicSize / std::max(sh, 1.0f);
  engine::GameObject* textObject = gameObject()->Find("HintText");
  engine::GameObject* plate = gameObject()->Find("Plate");
  auto place = [&](float cx, float cy, float letterPx, float plateW, float plateH) {
    const engine::Vector3 p = camera->ScreenToWorldPoint({cx, cy, 0});
    transform().SetPosition({p.x, p.y, -2});
    if (textObject)
      if (auto* t = textObject->GetComponent<engine::WorldText>()) t->size = letterPx * worldPerPixel;
    if (plate) plate->transform().localScale = {plateW * worldPerPixel, plateH * worldPerPixel, 1};
  };
  Board* board = controller ? controller->m_board : nullptr;
  if (!board) {
    const float letter = sh * 0.021f;
    place(sw / 2, sh * viewportY, letter, sw * 0.94f, letter * (2.2f * static_cast<float>(lines) + 1.6f));
    return;
  }

  // A hint shown again starts centred.
  const long long frame = engine::Ctx().clock.Frame();
  if (frame != lastFrame_ + 1) beside = besidePath;
  lastFrame_ = frame;

  const float margin = sh * 0.012f;
  // The band: below every shown part of the HUD ...
  float bandTop = sh;
  for (engine::GameObject* o : keepClear)
    if (o && o->activeInHierarchy())
      o->VisitHierarchy(false, [&](const engine::GameObject& c) {
        if (c.GetComponent<engine::UiText>() || c.GetComponent<engine::UiImage>() || c.GetComponent<engine::UiButton>() ||
            c.GetComponent<engine::UiSlider>())
          bandTop = std::min(bandTop, engine::UiSystem::Rect(c).y);
        return true;
      });
  bandTop -= margin;
  // ... and above the playing zone, whichever way the board is turned.
  const engine::Vector3 centre = board->transform().position();
  const float zoneTop =
      camera->WorldToScreenPoint({centre.x, centre.y + static_cast<float>(board->GameZoneSize()) + 0.6f, centre.z}).y;
  const float bandBottom = std::min(zoneTop + margin, bandTop - 1);
  const float bandH = bandTop - bandBottom;

  // The piece may cross the band while a drop is allowed or under way.
  const GameStateSettings flags = controller->StateSettings;
  if (HasFlag(flags, GameStateSettings::AbleToDropShape) || HasFlag(flags, GameStateSettings::ShapeFalling) ||
      HasFlag(flags, GameStateSettings::DropBomb))
    beside = true;
  float x0 = 0, x1 = 0;
  const bool piece = ScreenSpan(controller->m_activeShape, *camera, x0, x1);
  const float n = static_cast<float>(std::max(lines, 1)), chars = static_cast<float>(std::max(longestLine, 1));
  float left = margin, right = sw - margin;
  if (beside && piece) {
    const float roomLeft = x0 - margin - left, roomRight = right - (x1 + margin);
    // The current side while the piece stays clear of it, else the roomier one.
    const bool clearOfSide = onRight ? roomRight > 0 && x1 + margin <= right : roomLeft > 0;
    const float plateLeft = onRight ? x1 + margin : left, plateRight = onRight ? right : x0 - margin;
    if (!clearOfSide || plateRight - plateLeft < sw * 0.3f) onRight = roomRight >= roomLeft;
    if (onRight)
      left = std::max(left, x1 + margin);
    else
      right = std::min(right, x0 - margin);
  }
  const float width = std::max(right - left, 1.0f);
  float letter = std::min({sh * 0.021f, width / (CharWidth * chars + 2 * SidePad), bandH / (LineStep * n + EndsPad)});
  // The phone's width is the canvas column's: a wide window's letters need not grow past the band.
  letter = std::max(letter, std::min(sw, sh * engine::UiSystem::ReferenceWidth / engine::UiSystem::ReferenceHeight) * MinLetterPerWidth);
  const float plateW = beside ? std::min(width, letter * (CharWidth * chars + 2 * SidePad)) : sw * 0.94f;
  const float plateH = letter * (LineStep * n + EndsPad);
  // Against the piece's column when beside it, so the eye goes from the piece to its hint.
  const float cx = !beside ? sw / 2 : onRight ? left + plateW / 2 : right - plateW / 2;
  place(cx, bandBottom + bandH / 2, letter, plateW, plateH);
}

const engine::Sprite* HintPlateSprite() {
  auto& res = engine::Ctx().resources;
  if (const engine::Sprite* s = res.LoadSprite("Tutorial/plate")) return s;
  // A rounded rectangle of unit size: straight sides with quarter circles at the corners.
  engine::VectorPath path;
  const float r = 0.08f, h = 0.5f;
  const float cx[4] = {h - r, -h + r, -h + r, h - r}, cy[4] = {h - r, h - r, -h + r, -h + r};
  for (int k = 0; k < 4; ++k)
    for (int s = 0; s <= 6; ++s) {
      const float a = (90.0f * k + 15.0f * s) * engine::mathf::Deg2Rad;
      path.points.push_back({cx[k] + r * std::cos(a), cy[k] + r * std::sin(a)});
    }
  path.fill = engine::Color::Hex(0x1c3552);
  engine::VectorArt art;
  art.paths.push_back(std::move(path));
  engine::Sprite sprite;
  sprite.folder = "Tutorial";
  sprite.name = "plate";
  sprite.size = {1, 1};
  sprite.art = std::make_shared<const engine::VectorArt>(std::move(art));
  return res.AddSprite(std::move(sprite));
}

}  // namespace Assets::Scripts::Tutorial
