// Booms, the new-extension appearance, the end-of-animation hook and timed removal.
#include "presentation/effects.h"

#include <cmath>

#include "board/board.h"
#include "board/element.h"
#include "engine/context.h"
#include "presentation/rerurezed_irarov.h"
#include "services/settings_controller.h"

namespace {

// Components cannot go while the frame loop walks them: they are switched off now and removed in
// the sequence phase of this frame (or the next frame when called from a sequence).
engine::Sequence RemoveSoon(std::vector<engine::Component*> doomed, std::shared_ptr<engine::ObjectLife> life) {
  // The counter lives in the coroutine's frame, so the lambda's reference stays valid across the
  // wait. The first check gives false and the second true, which holds the removal back by one
  // check.
  int calls = 0;
  co_await engine::WaitUntil([&calls] { return ++calls > 1; });
  // The host may have been destroyed during the wait, and its components with it. The shared life
  // record is still readable then, so it is asked before any pointer in the list is touched.
  if (!life->alive || life->destroying) co_return;
  for (engine::Component* c : doomed)
    if (c && c->gameObject()) c->gameObject()->RemoveComponent(c);
}

// Null entries are allowed, so callers can pass the result of GetComponent unchecked. The list and
// the life record go into the sequence by value because it outlives this call.
void Remove(engine::GameObject* host, std::vector<engine::Component*> doomed) {
  for (engine::Component* c : doomed)
    if (c) c->enabled = false;
  engine::StartSequence(host, RemoveSoon(std::move(doomed), host->life()));
}

}  // namespace

std::string Effects::BoomControllerPath(int ring, bool shortVariant) {
  // Gives 0 to 4, the indexes registered in effect_controllers.cpp: ring 5 gives 4, ring 6 wraps
  // to 0. Ring 0 would give -1, which has no controller there.
  const int k = (ring - 1) % 5;  // integer remainder, as rings start at 1
  return std::string(shortVariant ? "Effects/VFX_Boom_Short_" : "Effects/VFX_Boom_") + std::to_string(k) + "_Controller";
}

std::string Effects::CalmBoomControllerPath(int ring) {
  return "Effects/VFX_Boom_Calm_" + std::to_string((ring - 1) % 5) + "_Controller";
}

std::string Effects::BombExplosionPath() {
  return Assets::Scripts::SettingsController::ReducedMotion() ? BombExplosionCalmController : BombExplosionController;
}

float Effects::BoomAngle(const CellTransform& cell) { return BoomAngleForBearing(cell.GetAngleClockwiseRotation()); }

// Truncation keeps a bearing in the sector it has entered: 119 / 60 gives 1 and so -60, 359 / 60
// gives 5 and so -300.
float Effects::BoomAngleForBearing(double bearing) { return static_cast<float>(-60.0 * std::trunc(bearing / 60.0)); }

// Each boom is a copy of the template laid over the cell's element, which is hidden but stays on
// the board. Skipped cells leave no gap, so the result can be shorter than the input; match booms
// by the cell in the tuple, not by index.
std::vector<Effects::PreparedBoom> Effects::PrepareBoomAnimation(const std::vector<CellTransform>& cells, Board& board,
                                                                 const engine::GameObject* boomTemplate, bool useShort) {
  std::vector<PreparedBoom> out;
  out.reserve(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    const CellTransform& cell = cells[i];
    Cell* slot = board.GetCell(cell);
    Element* e = slot ? slot->GetElement() : nullptr;
    if (!e || !boomTemplate) {
      // The callers pass occupied cells only; a stray one is skipped rather than crash the run.
      engine::Ctx().log.Error("Boom on a cell without an element: " + cell.ToString());
      continue;
    }
    engine::GameObject* eo = e->gameObject();
    engine::GameObject* copy = engine::Instantiate(*boomTemplate, eo->transform().position(), eo->transform().rotation(),
                                                   eo->parent());
    // Position, rotation and parent went in with Instantiate; the element's scale has to be copied
    // separately.
    copy->transform().localScale = eo->transform().localScale;
    if (auto* element = copy->GetComponent<Element>()) {
      element->Xdelta = e->Xdelta;
      element->Ydelta = e->Ydelta;
    }
    // The hook sits on the boom but refreshes the board cell beneath it, so the board must outlive
    // the boom's animation.
    auto* hook = copy->AddComponent<DestroyAnimationAndUpdateSprite>();
    hook->board = &board;
    hook->coords = cell;
    DisableSpriteRenderer(eo);
    // Does nothing until StartTimer sets a deadline, so a boom that is prepared but never launched
    // is not removed by it.
    auto* timer = copy->AddComponent<SelfDestroy>();
    auto* animator = copy->AddComponent<Animator>();
    // Reduced motion wins over useShort. Otherwise the short variant goes to odd places in the
    // input list, and skipped cells count towards that place.
    const std::string path = Assets::Scripts::SettingsController::ReducedMotion()
                                 ? CalmBoomControllerPath(cell.GetCircleRadius())
                                 : BoomControllerPath(cell.GetCircleRadius(), useShort && i % 2 == 1);
    engine::Ctx().log.Info("Controller name = " + path);
    animator->runtimeAnimatorController = anim::ControllerLibrary::Load(path);
    // Replaces the rotation taken over from the element with the turn of the cell's sector.
    copy->transform().SetRotation(BoomAngle(cell));
    out.emplace_back(cell, animator, timer);
  }
  return out;
}

std::vector<Effects::PreparedBoom> Effects::LaunchBoomAnimation(const std::vector<CellTransform>& cells, Board& board,
                                                                const engine::GameObject* boomTemplate, bool useShort) {
  std::vector<PreparedBoom> booms = PrepareBoomAnimation(cells, board, boomTemplate, useShort);
  // Read once, so all booms of this launch share one deadline. The 1.1 s outlast the longest boom
  // animation, 0.55 s, which leaves time for its end hook to run first.
  const int64_t now = engine::Ctx().wallClock->NowTicks();
  for (auto& [cell, animator, timer] : booms) {
    animator->Play(EntryState);
    timer->StartTimer(now, BoomLifeTimeSeconds);
  }
  return booms;
}

void Effects::DisableSpriteRenderer(engine::GameObject* object) {
  if (!object) return;
  if (auto* r = object->GetComponent<engine::SpriteRenderer>()) r->enabled = false;
}

// Elements are looked up at the time of the call, so after a collapse this shows whichever element
// has moved onto the cell, not the one that was hidden there.
void Effects::EnableSpriteRenderers(const std::vector<CellTransform>& cells, Board& board) {
  for (const CellTransform& c : cells) {
    const Cell* cell = board.GetCell(c);
    if (!cell || !cell->GetElement()) continue;
    if (auto* r = cell->GetElement()->gameObject()->GetComponent<engine::SpriteRenderer>()) r->enabled = true;
  }
}

// Both parameters are references held across the waits, so the container and the board must live
// until the sequence ends.
engine::Sequence Effects::LaunchNewElementAnimation(ElementContainer& container, Board& board) {
  RerurezedIrarov::PlaySound(board.gameObject(), "AudioFX/NewMapElement", 0, 1);
  // The container is the caller's; its elements stay in place while this runs.
  const std::vector<Element*> elements = container.Elements();
  for (Element* e : elements) {
    engine::GameObject* o = e->gameObject();
    auto* animator = o->AddComponent<Animator>();
    auto* hook = o->AddComponent<DestroyAnimationAndUpdateSprite>();
    hook->board = &board;
    hook->coords = container.GetCoordinates(*e);
    animator->runtimeAnimatorController = anim::ControllerLibrary::Load(NewElementController);
    animator->Play(EntryState);
    // Also waits after the last element: three elements take 0.3 s. Each animation lasts 0.45 s,
    // so neighbours overlap and the last is still playing when the sequence ends.
    co_await engine::WaitSeconds(NewElementStepSeconds);
  }
}

// Holds only what every boom shares; hook, timer and animator are added to each copy. The Element
// is there to receive the cell offsets of the piece it covers.
engine::GameObject* Effects::CreateBoomTemplate(engine::Scene& scene) {
  engine::GameObject* t = scene.CreateTemplate("Boom");
  t->AddComponent<Element>();
  auto* r = t->AddComponent<engine::SpriteRenderer>();
  r->sprite = engine::Ctx().resources.LoadSprite("Effects/boom");
  r->sortingOrder = 3;  // over the board's pieces, under the falling one's plume
  return t;
}

// ---- ShapeAppearAnimation ----

namespace {
// Takes away the animator that the appearance added, when it ends: a landed piece's elements
// must cost the frame loop nothing.
class RemoveAppearAnimator : public engine::Component, public AnimationEventReceiver {
 public:
  ENGINE_COMPONENT(RemoveAppearAnimator)
  bool OnAnimationEvent(const std::string& method) override {
    // This name is the endMethod of both the full and the calm appearance, so the clean-up works
    // with either.
    if (method != "AppearEnded") return false;
    Remove(gameObject(), {gameObject()->GetComponent<Animator>(), this});
    return true;
  }
};
}  // namespace

void ShapeAppearAnimation::PlayOwnAnimation(ElementContainer& container) {
  const auto* controller = anim::ControllerLibrary::Load(
      Assets::Scripts::SettingsController::ReducedMotion() ? CalmController : Controller);
  // Listed first: an animator added while the elements are walked would move what the walk reads.
  for (Element* e : container.Elements()) {
    auto* animator = e->gameObject()->GetComponent<Animator>();
    // Only an animator added here gets a remover. One that was there before is given the
    // appearance controller too, but is kept when the appearance ends.
    if (!animator) {  // an element's own animator (the bomb's blast) stays
      animator = e->gameObject()->AddComponent<Animator>();
      e->gameObject()->AddComponent<RemoveAppearAnimator>();
    }
    animator->runtimeAnimatorController = controller;
    animator->Play(Effects::EntryState);
  }
}

// ---- DestroyAnimationAndUpdateSprite ----

void DestroyAnimationAndUpdateSprite::DestroyAnimationAndInvalidate() {
  engine::GameObject* host = gameObject();
  Animator* animator = host->GetComponent<Animator>();
  // Called by hand because the real removal comes later, in Remove, while the sprite refresh below
  // happens now.
  if (animator) animator->OnRemoved();
  if (board) board->UpdateSpriteForCells({coords});
  // Takes away the animator and this hook but not the host: a boom's object goes by its
  // SelfDestroy, a new core element stays on the board.
  Remove(host, {animator, this});
}

bool DestroyAnimationAndUpdateSprite::OnAnimationEvent(const std::string& method) {
  if (method != "DestroyAnimationAndInvalidate") return false;
  DestroyAnimationAndInvalidate();
  return true;
}

// ---- SelfDestroy ----

void SelfDestroy::StartTimer(int64_t countTime, float lifeTimeInSeconds) {
  // Multiplied as double, since a float cannot hold large tick counts exactly, then cut to whole
  // ticks. A second call replaces the earlier deadline.
  DestroyAt = countTime + static_cast<int64_t>(static_cast<double>(lifeTimeInSeconds) * engine::ticks::PerSecond);
}

void SelfDestroy::Update() {
  if (!DestroyAt) return;
  const int64_t now = engine::Ctx().wallClock->NowTicks();
  if (now > *DestroyAt) {
    engine::Destroy(gameObject());
    return;
  }
  // A sleeping loop would not call Update, so it is asked to wake in time. The extra tick matches
  // the strict comparison above: with 5 ticks left it wakes after 6, when now is first later than
  // the deadline.
  engine::Ctx().clock.WakeBy(engine::Ctx().Time() + static_cast<double>(*DestroyAt - now + 1) / engine::ticks::PerSecond);
}
