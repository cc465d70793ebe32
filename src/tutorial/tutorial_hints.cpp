// Hint fades of the guided levels.
#include "tutorial/tutorial_hints.h"

#include <stdexcept>

#include <cmath>

#include "engine/camera.h"
#include "engine/context.h"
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

void HintAnchor::Update() {
  engine::Scene* scene = engine::Ctx().scenes.Current();
  engine::Camera* camera = scene ? scene->mainCamera : nullptr;
  if (!camera) return;
  const auto& screen = engine::Ctx().screen;
  const engine::Vector3 p =
      camera->ScreenToWorldPoint({static_cast<float>(screen.width) / 2, static_cast<float>(screen.height) * viewportY, 0});
  transform().SetPosition({p.x, p.y, -2});
  const float viewHeight = 2 * camera->orthographicSize;
  const float viewWidth = viewHeight * camera->aspect();
  const float letter = viewHeight * 0.021f;
  if (engine::GameObject* text = gameObject()->Find("HintText"))
    if (auto* t = text->GetComponent<engine::WorldText>()) t->size = letter;
  if (engine::GameObject* plate = gameObject()->Find("Plate"))
    plate->transform().localScale = {viewWidth * 0.94f, letter * (2.2f * static_cast<float>(lines) + 1.6f), 1};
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
