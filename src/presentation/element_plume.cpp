// The falling piece's trail.
#include "presentation/element_plume.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "board/element.h"
#include "engine/context.h"
#include "services/settings_controller.h"

void ElementPlume::Update() {
  engine::GameObject* host = gameObject()->parent();
  const ElementContainer* piece = host ? host->GetComponent<ElementContainer>() : nullptr;
  const bool show = piece && !Assets::Scripts::SettingsController::ReducedMotion();
  if (!show) {
    for (engine::GameObject* s : strips_) s->SetActive(false);
    return;
  }
  const double now = engine::Ctx().Time();
  const float dt = engine::Ctx().clock.DeltaTime();
  const float y = host->transform().position().y;
  // The first frame only records the height, because lastY_ starts as NaN. The 1e-3 margin keeps
  // float noise from counting as a step.
  if (!std::isnan(lastY_) && y < lastY_ - 1e-3f) {  // a step down
    // An interval needs two steps, so the first one after a reset keeps the value 1 and can't look
    // like a drop.
    if (lastStepAt_ >= 0) stepInterval_ = now - lastStepAt_;
    lastStepAt_ = now;
    glow_ = 1;
  } else if (!std::isnan(lastY_) && y > lastY_ + 1e-3f) {  // back to the start cell
    lastStepAt_ = -1;
    stepInterval_ = 1;
  }
  lastY_ = y;
  // A dropped piece steps every 0.06 s; the fastest level pace is 0.25 s.
  const bool dropping = lastStepAt_ >= 0 && stepInterval_ < 0.15 && now - lastStepAt_ < 0.2;
  const float target = dropping ? DropLength : RestLength;
  // At dt 0.016 this closes 16% of the gap. The cap at 1 makes a frame of 0.1 s or longer land on
  // the target instead of overshooting it.
  length_ += (target - length_) * std::min(1.0f, dt * 10);
  if (std::fabs(target - length_) < 1e-3f) length_ = target;  // settled: the screen stops changing
  // A full glow fades out in 0.4 s.
  glow_ = std::max(0.0f, glow_ - dt * 2.5f);

  // The top of each column: the trail rises from there.
  std::map<long, engine::Vector3> tops;
  piece->ForEachElement([&](const Element& e) {
    const engine::Vector3 p = e.transform().position();
    // Rounding to hundredths gives elements of one column the same key despite float noise. The
    // map's key order also makes the strips run left to right.
    const long column = std::lround(p.x * 100);
    auto [it, fresh] = tops.try_emplace(column, p);
    if (!fresh && p.y > it->second.y) it->second = p;
    return true;
  });
  // Strips are pooled: missing ones are created here, and spare ones are only hidden below.
  while (strips_.size() < tops.size()) {
    engine::GameObject* s = gameObject()->CreateChild("Strip");
    auto* r = s->AddComponent<engine::SpriteRenderer>();
    r->sprite = engine::Ctx().resources.LoadSprite(SpritePath);
    r->sortingOrder = -2;
    strips_.push_back(s);
  }
  const engine::Color c = color.WithAlpha(color.a * (0.6f + 0.4f * glow_));
  size_t i = 0;
  for (const auto& [column, top] : tops) {
    engine::GameObject* s = strips_[i++];
    s->SetActive(true);
    // The strip's lower end sits at the column's top centre, under the piece's own picture.
    s->transform().SetPosition({top.x, top.y + length_ / 2, top.z + Depth});
    s->transform().localScale = {1, length_, 1};
    s->GetComponent<engine::SpriteRenderer>()->color = c;
  }
  for (; i < strips_.size(); ++i) strips_[i]->SetActive(false);
}

// Strips without an entry in the map are dropped, and Update creates new ones if too few remain.
void ElementPlume::RemapReferences(const engine::ObjectMap& map) {
  std::vector<engine::GameObject*> mapped;
  for (engine::GameObject* s : strips_)
    if (auto it = map.find(s); it != map.end()) mapped.push_back(it->second);
  strips_ = std::move(mapped);
}

std::vector<engine::GameObject*> ElementPlume::VisibleStrips() const {
  std::vector<engine::GameObject*> out;
  for (engine::GameObject* s : strips_)
    if (s->activeSelf()) out.push_back(s);
  return out;
}
