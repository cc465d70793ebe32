// The HUD scripts.
#include "play/hud.h"

#include <algorithm>
#include <cmath>

#include "engine/context.h"
#include "levels/level_provider.h"
#include "play/game_controller.h"

using Assets::Scripts::Level::LevelDescription;
using Assets::Scripts::Level::LevelProvider;
using Assets::Scripts::Level::LevelType;

// ---- Level_Score ----

void Level_Score::Start() { textComponent = gameObject()->GetComponent<engine::UiText>(); }

// Polls the score instead of subscribing to it, so the run's record may appear or be replaced at
// any time; until it exists the text stays as it was.
void Level_Score::Update() {
  if (!textComponent || !m_controller || !m_controller->m_progressInfo) return;
  textComponent->text = std::to_string(m_controller->m_progressInfo->CleanedCircleSum());
}

// ---- Level_Progress_Slider ----

std::vector<LevelChangeStep> Level_Progress_Slider::DisplaySteps(const LevelDescription& level) {
  // Works on a copy, so the stage appended for an infinite level never reaches the level's own
  // steps.
  std::vector<LevelChangeStep> steps = level.ChangeSteps;
  if (level.Type == LevelType::Infinite && !steps.empty()) {
    LevelChangeStep extra;
    // The extra stage lies a fifth beyond the last one, rounded down: 52 * 1.2 = 62.4 gives 62.
    extra.ElementsToClean = static_cast<int>(static_cast<double>(steps.back().ElementsToClean) * 1.2);
    steps.push_back(extra);
  }
  return steps;
}

void Level_Progress_Slider::Start() {
  if (!LevelProvider::HasActiveLevel()) return;
  const LevelDescription level = LevelProvider::ActiveLevel();
  // The total and the slider are set before the early return below, so the bar still fills when no
  // marks can be placed.
  totalRequired_ = level.TotalElementsRequired();
  slider = gameObject()->GetComponent<engine::UiSlider>();
  engine::GameObject* fill = gameObject()->Find("Fill Area");
  const auto* rect = gameObject()->GetComponent<engine::UiRect>();
  const float w = rect ? rect->size.x : 0;
  const std::vector<LevelChangeStep> steps = DisplaySteps(level);
  // The largest count becomes the right end of the scale, so the steps need not be sorted. It
  // stays 0 for an empty list, which the check below turns away before it would be a divisor.
  int most = 0;
  for (const auto& s : steps) most = std::max(most, s.ElementsToClean);
  if (!fill || !m_levelProgressDot || most <= 0) {
    // A level without a positive count has nowhere to put its marks.
    if (most <= 0) engine::Ctx().log.Info("Progress bar: the level has no stage to mark");
    return;
  }
  const bool infinite = level.Type == LevelType::Infinite;
  for (size_t i = 0; i < steps.size(); ++i) {
    // Marks are children of the fill area and are shifted from the template's own offset. On a bar
    // 300 wide, counts 20 and 50 move them by 120 and 300.
    engine::GameObject* mark = engine::Instantiate(*m_levelProgressDot, {}, 0, fill);
    mark->name = "Stage " + std::to_string(i);
    mark->SetActive(true);
    if (auto* r = mark->GetComponent<engine::UiRect>())
      r->offset.x += w * static_cast<float>(steps[i].ElementsToClean) / static_cast<float>(most);
    dots.push_back({steps[i].ElementsToClean, mark->GetComponent<engine::UiImage>()});
    if (auto* label = mark->GetComponentInChildren<engine::UiText>(true)) {
      // Only the stage added by DisplaySteps, last in an infinite level, shows InfinityLabel; its
      // computed count is not displayed.
      const bool appended = infinite && i + 1 == steps.size();
      label->text = appended ? InfinityLabel : std::to_string(steps[i].ElementsToClean);
    }
  }
}

void Level_Progress_Slider::Update() {
  if (!slider) return;
  // Counts as nothing cleaned until the controller has a run record.
  const int cleaned = m_controller && m_controller->m_progressInfo ? m_controller->m_progressInfo->TotalElementsCleaned() : 0;
  // The casts avoid integer division: 30 of 120 gives 0.25, not 0. A total of 0 leaves the bar
  // empty instead of dividing by it.
  slider->value = totalRequired_ > 0 ? static_cast<float>(cleaned) / static_cast<float>(totalRequired_) : 0.0f;
}

// ---- LevelIntermediateDotsGenerator ----

void LevelIntermediateDotsGenerator::Update() {
  // A filled dotsTexts marks the work as done. Until then this retries on later updates, so the
  // slider may create its marks after this object's first update.
  if (!dotsTexts.empty() || !m_slider || !m_textTemplate) return;
  const auto& marks = m_slider->IntermediateDots();
  if (marks.empty()) return;
  const float k = engine::UiSystem::Scale();
  const engine::UiBox home = engine::UiSystem::Rect(*gameObject());
  for (const auto& mark : marks) {
    engine::GameObject* label = engine::Instantiate(*m_textTemplate, {}, 0, gameObject());
    label->SetActive(true);
    if (auto* r = label->GetComponent<engine::UiRect>(); r && mark.Image && k > 0) {
      // Under the mark's centre, in this object's canvas units.
      const engine::Vector2 c = engine::UiSystem::Rect(*mark.Image->gameObject()).Center();
      // Anchored at the parent's origin, the offset is the distance from this object's corner
      // divided by the canvas scale: centre 260, corner 100 and scale 2 give 80. The middle pivot
      // centres the label on that point.
      r->anchor = {0, 0};
      r->pivot = {0.5f, 0.5f};
      r->offset = {(c.x - home.x) / k, (c.y - home.y) / k + labelOffsetY};
    }
    auto* text = label->GetComponent<engine::UiText>();
    if (text) text->text = std::to_string(mark.ElementsToClean);
    // Stored even when null, because an empty list would make the next update create the labels
    // again.
    dotsTexts.push_back(text);
  }
}

// ---- ScoreDisplayer ----

ScoreDisplayer::~ScoreDisplayer() {
  // The subscribed callback captures this object, so it must be removed before the object goes.
  // The lock fails if the run's record died first, and then there is nothing to remove.
  if (auto info = subscribed_.lock()) info->OnUserActionResult.Unsubscribe(token_);
}

void ScoreDisplayer::Update() {
  // Subscribes once, as soon as the controller has a run record. The panel then hides itself until
  // the handler activates it for a result.
  if (!firstCall) return;
  if (!m_gameController || !m_gameController->m_progressInfo) return;
  const auto& info = m_gameController->m_progressInfo;
  token_ = info->OnUserActionResult.Subscribe(
      [this](const GameProgressInfo& sender, const UserActionResultEventArgs& e) { M_progressInfo_OnUserActionResult(sender, e); });
  subscribed_ = info;
  gameObject()->SetActive(false);
  firstCall = false;
}

// Fills the lump, score and combo parts, skipping those absent from the tree, then makes the panel
// transparent, activates it and starts the fade. Setting alpha to 0 before activation keeps the
// new content from showing at full strength first.
void ScoreDisplayer::M_progressInfo_OnUserActionResult(const GameProgressInfo&, const UserActionResultEventArgs& e) {
  const UserActionResult& r = e.Result;
  engine::GameObject* root = gameObject();
  if (engine::GameObject* lumps = root->Find("LinesInfoHolder/LumpInfo")) {
    lumps->SetActive(r.LumpsCleared > 0);
    if (r.LumpsCleared > 0)
      if (engine::GameObject* info = lumps->Find("Info"))
        if (auto* t = info->GetComponent<engine::UiText>())
          t->text = "x" + std::to_string(r.LumpsCleared) + " " + std::to_string(r.LumpsCleared * LumpPrice);
  }
  if (engine::GameObject* digits = root->Find("LinesInfoHolder/ActionScoreText")) {
    // Children go at the end of the frame: detach them now so the new digits alone are counted.
    std::vector<engine::GameObject*> old;
    // The pointers are gathered first so that the loop below does not walk the child list while
    // changing the children.
    for (const auto& c : digits->children()) old.push_back(c.get());
    for (engine::GameObject* c : old) {
      c->SetActive(false);
      c->name = "(old digit)";
      engine::Destroy(c);
    }
    const std::string text = std::to_string(r.ActionScore);
    // The row is centred on 0: the three digits of 400 stand at -1, 0 and 1 digit widths, the four
    // of 2400 at -1.5, -0.5, 0.5 and 1.5.
    const float n = static_cast<float>(text.size());
    for (size_t i = 0; i < text.size() && m_actionScoreItemTemplate; ++i) {
      const engine::Sprite* sprite = engine::Ctx().resources.LoadSprite(std::string("ActionResultFont/") + text[i]);
      engine::GameObject* digit = engine::Instantiate(*m_actionScoreItemTemplate, {}, 0, digits);
      digit->name = std::string("Digit ") + text[i];
      digit->SetActive(true);
      if (auto* image = digit->GetComponent<engine::UiImage>()) image->sprite = sprite;
      // A centred row, left to right.
      if (auto* rect = digit->GetComponent<engine::UiRect>())
        rect->offset.x = (static_cast<float>(i) - (n - 1) / 2) * digitWidth;
    }
  }
  if (engine::GameObject* combo = root->Find("LinesInfoHolder/LinesComboText")) {
    // A single circle is no combo; the label needs at least two in one landing.
    const bool show = r.CirclesCleared > 1;
    if (show)
      if (auto* t = combo->GetComponent<engine::UiText>()) t->text = "Combo! x" + std::to_string(r.CirclesCleared);
    combo->SetActive(show);
  }
  if (auto* group = root->GetComponent<engine::CanvasGroup>()) group->alpha = 0;
  root->SetActive(true);
  engine::StartSequence(root, FadeInFadeOut());
}

// Ten steps of 0.1 fade the panel in over about 0.2 s, it holds for 1.3 s, then fades out
// likewise. Without a CanvasGroup the waits still run, so the panel is hidden at the end either
// way.
engine::Sequence ScoreDisplayer::FadeInFadeOut() {
  engine::GameObject* root = gameObject();
  auto* group = root->GetComponent<engine::CanvasGroup>();
  for (int i = 0; i < 10; ++i) {
    if (group) group->alpha += 0.1f;
    co_await engine::WaitSeconds(0.02);
  }
  co_await engine::WaitSeconds(1.3);
  for (int i = 0; i < 10; ++i) {
    if (group) group->alpha -= 0.1f;
    co_await engine::WaitSeconds(0.02);
  }
  root->SetActive(false);
}

// ---- TextFade ----

namespace {

// A new fade on a text takes over from the one running on it: the old one ends at its next step,
// without touching the colour, so whoever waits on it goes on instead of both fighting for ever.
engine::Sequence FadeIn(float timeSpeed, engine::Color* color, int* generation) {
  // Taking a new number makes an older fade on the same text see a mismatch after its wait and
  // stop.
  const int mine = ++*generation;
  color->a = 0;
  const float refreshSpeed = 0.01f;
  while (color->a < 1) {
    // With timeSpeed 1 alpha grows by 0.02 a frame, about 50 frames in all, so the duration
    // follows the frame rate. timeSpeed must be positive, or alpha never reaches 1.
    color->a += refreshSpeed * timeSpeed * 2;
    co_await engine::NextFrame();
    if (*generation != mine) co_return;
  }
}

// Mirrors FadeIn but waits 0.01 s between steps instead of one frame. Here too timeSpeed must be
// positive for the loop to reach its end.
engine::Sequence FadeOut(float timeSpeed, engine::Color* color, int* generation) {
  const int mine = ++*generation;
  color->a = 1;
  const float refreshSpeed = 0.01f;
  while (color->a > 0) {
    color->a -= refreshSpeed * timeSpeed * 2;
    co_await engine::WaitSeconds(refreshSpeed);
    if (*generation != mine) co_return;
  }
}

}  // namespace

// The four overloads pass pointers into the text, which must outlive the sequence. Fades in and
// out share the text's one counter, so either direction takes over from the other.
engine::Sequence TextFade::FadeInText(float timeSpeed, engine::UiText* text) {
  return FadeIn(timeSpeed, &text->color, &text->fadeGeneration);
}
engine::Sequence TextFade::FadeOutText(float timeSpeed, engine::UiText* text) {
  return FadeOut(timeSpeed, &text->color, &text->fadeGeneration);
}
engine::Sequence TextFade::FadeInText(float timeSpeed, engine::WorldText* text) {
  return FadeIn(timeSpeed, &text->color, &text->fadeGeneration);
}
engine::Sequence TextFade::FadeOutText(float timeSpeed, engine::WorldText* text) {
  return FadeOut(timeSpeed, &text->color, &text->fadeGeneration);
}
