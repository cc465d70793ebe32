// The game scene's HUD and level-end popup.
#include "scenes/game_hud.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/context.h"
#include "levels/level_provider.h"
#include "play/game_controller.h"
#include "play/hud.h"
#include "play/level_complete_popup_logic.h"
#include "scenes/ui_kit.h"

namespace scenes {

namespace {

using ui_kit::ButtonStyle;
namespace theme = ui_kit::theme;

const engine::Sprite* Pic(const char* path) { return engine::Ctx().resources.LoadSprite(path); }

// A star of the level-end popup that pops in, one after the other, when the popup shows.
class StarPop : public engine::Component {
 public:
  ENGINE_COMPONENT(StarPop)
  float delay = 0;
  float size = 180;
  void Update() override {
    auto* rect = gameObject()->GetComponent<engine::UiRect>();
    if (!rect) return;
    // The popup's frame clock stands still for nobody: a popup shown at t0 pops at t0 + delay.
    if (startedAt < 0) startedAt = static_cast<float>(engine::Ctx().clock.Time());
    const float t = static_cast<float>(engine::Ctx().clock.Time()) - startedAt - delay;
    // Until it pops the star stands still: the loop may sleep, but not past the pop.
    if (t <= 0) engine::Ctx().clock.WakeBy(startedAt + delay);
    float k = 0;
    if (t > 0) k = t < 0.18f ? engine::mathf::EaseInOut(t / 0.18f) * 1.25f : 1.25f - 0.25f * engine::mathf::Clamp01((t - 0.18f) / 0.12f);
    rect->size = {size * k, size * k};
  }
  float startedAt = -1;
};

// Stacks the shown children of the popup's elements from the top, in order, and makes the panel as
// tall as they are, so a popup with little to say has no empty band. A text child named in
// `fitToLines` is as tall as its lines (nothing when it is empty).
class PopupColumn : public engine::Component {
 public:
  ENGINE_COMPONENT(PopupColumn)
  engine::GameObject* panel = nullptr;
  engine::GameObject* fitToLines = nullptr;
  float top = 70, gap = 24, bottom = 60;
  void Update() override {
    float y = top;
    bool first = true;
    for (const auto& c : gameObject()->children()) {
      if (!c->activeSelf()) continue;
      auto* r = c->GetComponent<engine::UiRect>();
      if (!r) continue;
      auto* text = c->GetComponent<engine::UiText>();
      if (text && !text->enabled) continue;
      if (c.get() == fitToLines && text) {
        if (text->text.empty()) continue;
        const float lines = static_cast<float>(std::count(text->text.begin(), text->text.end(), '\n') +
                                               (text->text.back() == '\n' ? 0 : 1));
        r->size.y = lines * text->fontSize * 1.3f;
      }
      if (!first) y += gap;
      first = false;
      r->anchor = {0.5f, 1};
      r->pivot = {0.5f, 0.5f};
      r->offset.y = -(y + r->size.y / 2);
      y += r->size.y;
    }
    y += bottom;
    if (auto* own = gameObject()->GetComponent<engine::UiRect>()) own->size.y = y;
    if (panel)
      if (auto* p = panel->GetComponent<engine::UiRect>()) p->size.y = y;
  }
  void RemapReferences(const engine::ObjectMap& map) override {
    for (engine::GameObject** ref : {&panel, &fitToLines})
      if (*ref)
        if (auto it = map.find(*ref); it != map.end()) *ref = it->second;
  }
};

// Spreads the active children of a button row evenly around its centre.
class RowLayout : public engine::Component {
 public:
  ENGINE_COMPONENT(RowLayout)
  float spacing = 300;
  void Update() override {
    std::vector<engine::UiRect*> shown;
    for (const auto& c : gameObject()->children())
      if (c->activeSelf())
        if (auto* r = c->GetComponent<engine::UiRect>()) shown.push_back(r);
    const float mid = (static_cast<float>(shown.size()) - 1) / 2;
    for (size_t i = 0; i < shown.size(); ++i) shown[i]->offset.x = (static_cast<float>(i) - mid) * spacing;
  }
};

// Keeps the stage marks apart where a level's stages lie close together: each mark moves on just
// enough to show whole beside the one before (the marks smaller when there are many), and the bar's
// fill goes through the same move, so it still reaches each mark as its stage is reached. The
// numbers under the marks follow them, every other one a row lower where neighbours would touch;
// marks too small for their own numbers show only the numbers under them, on a thinner bar. It sits on the numbers'
// object, after their generator, so it runs once they exist and after the bar's own update.
class StageMarkSpacing : public engine::Component {
 public:
  ENGINE_COMPONENT(StageMarkSpacing)
  engine::GameObject* bar = nullptr;
  LevelIntermediateDotsGenerator* numbers = nullptr;
  float markSize = 84, smallest = 48, gap = 6, rowStep = 42;
  // A digit of the marks' bold numbers is about this share of the letter size wide.
  static constexpr float DigitWidth = 0.7f;
  void Update() override {
    if (!spread_) Spread();
    if (auto* slider = bar ? bar->GetComponent<engine::UiSlider>() : nullptr; slider && spread_) slider->value = Moved(slider->value);
  }
  void RemapReferences(const engine::ObjectMap& map) override {
    if (bar)
      if (auto it = map.find(bar); it != map.end()) bar = it->second;
  }

 private:
  static float NumberWidth(const engine::UiText& t) {
    int digits = 0;
    for (const char c : t.text) digits += c >= '0' && c <= '9';
    return static_cast<float>(digits) * DigitWidth * t.fontSize;
  }
  void Spread() {
    engine::GameObject* fill = bar ? bar->Find("Fill Area") : nullptr;
    const auto* barRect = bar ? bar->GetComponent<engine::UiRect>() : nullptr;
    if (!fill || !barRect || barRect->size.x <= 0 || !numbers) return;
    std::vector<engine::GameObject*> marks;
    for (const auto& c : fill->children())
      if (c->GetComponent<engine::UiRect>() && c->name.rfind("Stage ", 0) == 0) marks.push_back(c.get());
    const auto& texts = numbers->DotsTexts();
    if (marks.empty() || texts.size() != marks.size()) return;
    const float w = barRect->size.x;
    const size_t n = marks.size();
    const float size = n > 1 ? std::clamp(w / static_cast<float>(n - 1) - gap, smallest, markSize) : markSize;
    const float step = size + gap;
    std::vector<float> at;
    for (const auto* m : marks) at.push_back(m->GetComponent<engine::UiRect>()->offset.x);
    for (size_t i = 1; i < n; ++i) at[i] = std::max(at[i], at[i - 1] + step);
    at[n - 1] = std::min(at[n - 1], w);
    for (size_t i = n - 1; i-- > 0;) at[i] = std::min(at[i], at[i + 1] - step);
    if (at[0] < 0)  // more marks than the bar holds at that size: evenly, end to end
      for (size_t i = 0; i < n; ++i) at[i] = w * static_cast<float>(i) / static_cast<float>(n - 1);
    float widest = 0, widestInside = 0;
    for (size_t i = 0; i < n; ++i) {
      if (texts[i]) widest = std::max(widest, NumberWidth(*texts[i]));
      if (auto* inside = marks[i]->GetComponentInChildren<engine::UiText>(true)) widestInside = std::max(widestInside, NumberWidth(*inside));
    }
    const bool numbersInside = widestInside <= size - 12;
    // The bar's knob (half again as tall as the bar, its centre half a bar in) stays under the
    // first mark at the start: a thinner bar for small marks.
    // (The hexagon's white face is about four fifths of its picture.)
    if (size < markSize) bar->GetComponent<engine::UiRect>()->size.y = std::min(barRect->size.y, (size * 0.4f - 2) / 1.25f);
    const bool stagger = widest + gap > step;
    // The second row makes the score block taller (the numbers stand on its foot, so the first
    // row is held where it was): what keeps clear of the block keeps clear of both rows.
    // (The first row already reaches a little below the block's foot.)
    const float grow = stagger ? rowStep + 8 : 0;
    if (engine::GameObject* block = gameObject()->parent())
      if (auto* r = block->GetComponent<engine::UiRect>()) r->size.y += grow;
    for (size_t i = 0; i < n; ++i) {
      auto* r = marks[i]->GetComponent<engine::UiRect>();
      from_.push_back(r->offset.x / w);
      to_.push_back(at[i] / w);
      if (texts[i])
        if (auto* label = texts[i]->gameObject()->GetComponent<engine::UiRect>()) {
          label->offset.x += at[i] - r->offset.x;
          label->offset.y += grow - (stagger && i % 2 == 1 ? rowStep : 0);
        }
      r->offset.x = at[i];
      r->size = {size, size};
      if (auto* inside = marks[i]->GetComponentInChildren<engine::UiText>(true); inside && !numbersInside && NumberWidth(*inside) > 0)
        inside->enabled = false;
    }
    spread_ = true;
  }
  // A share of the bar, through the marks' move: straight between neighbouring marks.
  float Moved(float v) const {
    float x0 = 0, y0 = 0;
    for (size_t i = 0; i <= from_.size(); ++i) {
      const float x1 = i < from_.size() ? from_[i] : 1, y1 = i < to_.size() ? to_[i] : 1;
      if (v <= x1) return x1 > x0 ? y0 + (y1 - y0) * (v - x0) / (x1 - x0) : y1;
      x0 = x1;
      y0 = y1;
    }
    return v;
  }
  bool spread_ = false;
  std::vector<float> from_, to_;  // where each mark was and is, as shares of the bar
};

// See KeepResultPanelClearOfHints.
class ResultPanelPlacement : public engine::Component {
 public:
  ENGINE_COMPONENT(ResultPanelPlacement)
  engine::GameObject* panel = nullptr;
  engine::GameObject* hints = nullptr;
  void Update() override {
    auto* rect = panel ? panel->GetComponent<engine::UiRect>() : nullptr;
    engine::Scene* scene = engine::Ctx().scenes.Current();
    engine::Camera* camera = scene ? scene->mainCamera : nullptr;
    if (!rect || !hints || !camera) return;
    if (!homeKept_) {
      home_ = rect->offset.y;
      homeKept_ = true;
    }
    rect->offset.y = home_;
    if (!panel->activeSelf()) return;
    const float k = engine::UiSystem::Scale();
    if (k <= 0) return;
    const engine::UiBox at = engine::UiSystem::Rect(*panel);
    const float gap = 12 * k;
    float top = at.y + at.h;
    // A hint that is up counts while it still fades in, so the panel never lands on it a frame late.
    for (const auto& hint : hints->children()) {
      if (!hint->activeSelf() || hint->destroying()) continue;
      const engine::GameObject* plate = hint->Find("Plate");
      if (!plate) continue;
      const engine::Vector3 c = plate->transform().position(), s = plate->transform().lossyScale();
      const engine::Vector3 a = camera->WorldToScreenPoint({c.x - s.x / 2, c.y - s.y / 2, c.z});
      const engine::Vector3 b = camera->WorldToScreenPoint({c.x + s.x / 2, c.y + s.y / 2, c.z});
      const engine::UiBox box{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
      const engine::UiBox now{at.x, top - at.h, at.w, at.h};
      if (now.Overlaps(box)) top = box.y - gap;
    }
    // Screen y grows upwards; the panel's offset is in canvas units from the top.
    rect->offset.y -= (at.y + at.h - top) / k;
  }
  void RemapReferences(const engine::ObjectMap& map) override {
    for (engine::GameObject** ref : {&panel, &hints})
      if (*ref)
        if (auto it = map.find(*ref); it != map.end()) *ref = it->second;
  }

 private:
  float home_ = 0;
  bool homeKept_ = false;
};

}  // namespace

void KeepResultPanelClearOfHints(engine::GameObject* host, engine::GameObject* panel, engine::GameObject* hints) {
  auto* placement = host->AddComponent<ResultPanelPlacement>();
  placement->panel = panel;
  placement->hints = hints;
}

void BuildHudTop(engine::GameObject* canvas, GameController* controller) {
  using Assets::Scripts::Level::LevelProvider;
  const auto level = LevelProvider::ActiveLevel();
  // Left-hand block, so the column where shapes appear stays clear: the widest shape comes in with
  // a cell from about 440 units, so the block, its score and its last stage mark end before.
  constexpr float BlockWidth = 370, MarkSize = 84;
  engine::GameObject* block = ui_kit::MakeRect(canvas, "HudTop", {{0, 1}, {50, -40}, {BlockWidth, 290}, {0, 1}});
  const std::string caption =
      level.Name && !level.Name->empty() ? *level.Name : (level.LevelId == 0 ? std::string("Tutorial") : "Level " + std::to_string(level.LevelId));
  ui_kit::MakeLabel(block, "LevelName", {{0, 1}, {0, -30}, {BlockWidth, 56}, {0, 0.5f}}, caption, 42, theme::TextDim,
                    engine::TextAlign::Left, true);
  auto* score = ui_kit::MakeLabel(block, "Score", {{0, 1}, {0, -110}, {BlockWidth, 110}, {0, 0.5f}}, "0", 104, theme::Text,
                                  engine::TextAlign::Left, true);
  score->gameObject()->AddComponent<Level_Score>()->m_controller = controller;

  // The bar: a slider with a "Fill Area" that holds the stage marks.
  engine::GameObject* bar =
      ui_kit::MakeRect(block, "LevelProgress", {{0, 1}, {24, -212}, {BlockWidth - 24 - MarkSize / 2, 26}, {0, 0.5f}});
  auto* slider = bar->AddComponent<engine::UiSlider>();
  slider->background = engine::Color::Hex(0x050b14, 0.65f);
  slider->fill = theme::Accent;
  engine::GameObject* fillArea = ui_kit::MakeRect(bar, "Fill Area", {});
  fillArea->GetComponent<engine::UiRect>()->stretch = true;
  engine::GameObject* markTemplate = engine::Ctx().scenes.Current()->CreateTemplate("StageMark");
  {
    auto* r = markTemplate->AddComponent<engine::UiRect>();
    r->anchor = {0, 0.5f};
    // Marks and their numbers large enough to read on a phone (12 sp and more).
    r->size = {MarkSize, MarkSize};
    auto* img = markTemplate->AddComponent<engine::UiImage>();
    img->sprite = Pic("Hud/StageMark");
    img->raycastTarget = false;
    // The "∞" of an infinite level sits inside its mark.
    ui_kit::MakeLabel(markTemplate, "Label", {{0.5f, 0.5f}, {0, 0}, {74, 60}}, "", 33, theme::Background,
                      engine::TextAlign::Center, true);
  }
  auto* progress = bar->AddComponent<Level_Progress_Slider>();
  progress->m_controller = controller;
  progress->m_levelProgressDot = markTemplate;

  engine::GameObject* labelTemplate = engine::Ctx().scenes.Current()->CreateTemplate("StageLabel");
  {
    labelTemplate->AddComponent<engine::UiRect>()->size = {120, 44};
    auto* t = labelTemplate->AddComponent<engine::UiText>();
    t->fontSize = 34;
    t->color = theme::TextDim;
  }
  engine::GameObject* labels = ui_kit::MakeRect(block, "StageLabels", {});
  labels->GetComponent<engine::UiRect>()->stretch = true;
  auto* generator = labels->AddComponent<LevelIntermediateDotsGenerator>();
  generator->m_slider = progress;
  generator->m_textTemplate = labelTemplate;
  generator->labelOffsetY = -62;
  auto* spacing = labels->AddComponent<StageMarkSpacing>();
  spacing->bar = bar;
  spacing->numbers = generator;
  spacing->markSize = MarkSize;
}

engine::GameObject* BuildResultPanel(engine::GameObject* canvas, GameController* controller) {
  engine::GameObject* panel = ui_kit::MakeRect(canvas, "ScorePanel", {{0.5f, 1}, {0, -560}, {760, 330}});
  auto* group = panel->AddComponent<engine::CanvasGroup>();
  group->blocksRaycasts = false;
  group->interactable = false;
  engine::GameObject* holder = ui_kit::MakeRect(panel, "LinesInfoHolder", {});
  holder->GetComponent<engine::UiRect>()->stretch = true;
  auto* combo = ui_kit::MakeLabel(holder, "LinesComboText", {{0.5f, 1}, {0, -40}, {760, 80}}, "", 64, theme::Core,
                                  engine::TextAlign::Center, true);
  (void)combo;
  ui_kit::MakeRect(holder, "ActionScoreText", {{0.5f, 0.5f}, {0, 0}, {760, 150}});
  engine::GameObject* lumps = ui_kit::MakeRect(holder, "LumpInfo", {{0.5f, 0}, {0, 40}, {520, 70}});
  ui_kit::MakeIcon(lumps, "Icon", {{0, 0.5f}, {70, 0}, {70, 70}}, Pic("ShapeElements/hex_with_lump_0"));
  ui_kit::MakeLabel(lumps, "Info", {{0, 0.5f}, {130, 0}, {380, 70}, {0, 0.5f}}, "", 52, theme::Text, engine::TextAlign::Left,
                    true);

  engine::GameObject* digit = engine::Ctx().scenes.Current()->CreateTemplate("ActionScoreDigit");
  digit->AddComponent<engine::UiRect>()->size = {96, 150};
  digit->AddComponent<engine::UiImage>()->raycastTarget = false;

  auto* displayer = panel->AddComponent<ScoreDisplayer>();
  displayer->m_gameController = controller;
  displayer->m_actionScoreItemTemplate = digit;
  displayer->digitWidth = 88;
  return panel;
}

engine::GameObject* BuildLevelCompletePopup(engine::GameObject* canvas, GameController* controller,
                                            engine::Camera* camera, Assets::Scripts::SpriteIdentifier* sprites) {
  engine::GameObject* popup = ui_kit::MakePopup(canvas, "LevelCompletePopup", {940, 1500});
  // The popup's parts sit over its panel, as the popup's own children, stacked from the top in the
  // order they are made; the panel is as tall as what is shown.
  engine::GameObject* e = ui_kit::MakeRect(popup, "PopupElements", {.size = {940, 1500}});
  auto* column = e->AddComponent<PopupColumn>();
  column->panel = popup->Find("Panel");

  engine::GameObject* header = ui_kit::MakeRect(e, "LevelCompletedHeader", {{0.5f, 1}, {0, -100}, {860, 130}});
  ui_kit::MakeLabel(header, "Text", {{0.5f, 0.5f}, {}, {860, 130}}, "Level complete!", 84, theme::Accent,
                    engine::TextAlign::Center, true);
  ui_kit::MakeLabel(e, "AlmostDone", {{0.5f, 1}, {0, -150}, {860, 200}}, "Almost done!\nGive it another go.", 70,
                    theme::Core, engine::TextAlign::Center, true);
  // An endless run's title: "New best!" or "Run over".
  ui_kit::MakeLabel(e, "EndlessHeader", {{0.5f, 1}, {0, -100}, {860, 130}}, "", 84, theme::Accent,
                    engine::TextAlign::Center, true)
      ->gameObject()
      ->SetActive(false);

  engine::GameObject* golds = ui_kit::MakeRect(e, "AchievedGolds", {{0.5f, 1}, {0, -290}, {700, 200}});
  engine::GameObject* row = ui_kit::MakeRect(golds, "Star_03_Anim_06", {});
  row->GetComponent<engine::UiRect>()->stretch = true;
  for (int i = 0; i < 3; ++i) {
    const float size = i == 1 ? 200.0f : 165.0f;
    engine::GameObject* star = ui_kit::MakeRect(row, "Star" + std::to_string(i + 1), {{0.5f, 0.5f}, {(i - 1) * 215.0f, i == 1 ? 20.0f : 0.0f}, {size, size}});
    auto* img = star->AddComponent<engine::UiImage>();
    img->raycastTarget = false;
    // Child 0 is a soft glow behind the star; child 1 the star's highlight, in the same look.
    ui_kit::MakeIcon(star, "Glow", {{0.5f, 0.5f}, {}, {size * 1.25f, size * 1.25f}}, Pic("Effects/flash"))->color =
        engine::Color::Hex(0xffd36b, 0.35f);
    star->children()[0]->GetComponent<engine::UiRect>()->stretch = true;
    star->children()[0]->GetComponent<engine::UiRect>()->offset = {-size * 0.15f, -size * 0.15f};
    auto* shine = ui_kit::MakeIcon(star, "Shine", {{0.5f, 0.5f}, {}, {size, size}}, nullptr);
    shine->gameObject()->GetComponent<engine::UiRect>()->stretch = true;
    shine->color = engine::Color::White().WithAlpha(0.0f);
    auto* pop = star->AddComponent<StarPop>();
    pop->delay = 0.35f + 0.3f * static_cast<float>(i);
    pop->size = size;
  }

  ui_kit::MakeRect(e, "LevelIcon", {{0.5f, 1}, {0, -640}, {520, 500}});

  engine::GameObject* labels = ui_kit::MakeRect(e, "ScoreLabels", {{0.5f, 1}, {0, -1010}, {860, 200}});
  ui_kit::MakeLabel(labels, "ScoreCaption", {{0.5f, 1}, {0, -30}, {860, 60}}, "SCORE", 44, theme::TextDim,
                    engine::TextAlign::Center, true);
  ui_kit::MakeLabel(labels, "ScoreValue", {{0.5f, 0}, {0, 70}, {860, 130}}, "0", 120, theme::Text, engine::TextAlign::Center,
                    true);
  // An endless run's best on this level.
  ui_kit::MakeLabel(e, "BestScore", {{0.5f, 1}, {0, -1200}, {860, 70}}, "", 52, theme::Text, engine::TextAlign::Center,
                    true)
      ->gameObject()
      ->SetActive(false);
  // The ten best of a level with a leaderboard; as tall as its lines.
  ui_kit::MakeLabel(e, "LeaderBoard", {{0.5f, 0}, {0, 445}, {860, 400}}, "", 36, theme::TextDim);
  column->fitToLines = e->Find("LeaderBoard");

  auto* logic = popup->AddComponent<LevelCompletePopupLogic>();
  logic->mainCamera = camera;
  logic->spriteIdentifier = sprites;
  logic->canvas = canvas;
  logic->achievedMaterial = Pic("Hud/Star");
  logic->notAchievedMaterial = Pic("Hud/StarEmpty");
  engine::GameObject* hex = engine::Ctx().scenes.Current()->CreateTemplate("LevelIconHex");
  hex->AddComponent<engine::UiRect>();
  hex->AddComponent<engine::UiImage>()->raycastTarget = false;
  logic->coreTemplate = hex;

  engine::GameObject* buttons = ui_kit::MakeRect(e, "Buttons", {{0.5f, 0}, {0, 140}, {860, 170}});
  // Wide enough that "Levels" keeps a margin inside its face, and apart.
  buttons->AddComponent<RowLayout>();
  ui_kit::MakeButton(buttons, "MapButton", {{0.5f, 0.5f}, {-300, 0}, {270, 160}}, "Levels", [logic] { logic->GoToLevelSelect(); },
                     ButtonStyle::Secondary);
  ui_kit::MakeButton(buttons, "RetryButton", {{0.5f, 0.5f}, {0, 0}, {270, 160}}, "Retry", [logic] { logic->RetryLevel(); },
                     ButtonStyle::Secondary);
  ui_kit::MakeButton(buttons, "NextButton", {{0.5f, 0.5f}, {300, 0}, {270, 160}}, "Next", [logic] { logic->NextLevel(); });
  (void)controller;
  return popup;
}

void KeepPopupsOnTop(engine::GameObject* canvas) {
  std::vector<engine::GameObject*> popups;
  for (const auto& c : canvas->children())
    if (c->name.size() >= 5 && c->name.compare(c->name.size() - 5, 5, "Popup") == 0) popups.push_back(c.get());
  // Re-parenting appends: through a holder and back, each popup goes to the end in its order.
  engine::GameObject* holder = canvas->CreateChild("PopupHolder");
  for (engine::GameObject* p : popups) p->SetParent(holder, false);
  for (engine::GameObject* p : popups) p->SetParent(canvas, false);
  engine::Destroy(holder);
}

}  // namespace scenes
