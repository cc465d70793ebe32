// Procedural animations: track sampling, the animator's playback and the thrown particles.
#include "presentation/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/context.h"
#include "engine/scene.h"

namespace anim {

namespace {

// Plays animations built from keyed tracks instead of recorded clips. Controllers are kept by path
// in this per-context library; an Animator looks up one of a controller's states, remembers the
// object's pose as the base, and on each update samples the tracks at the elapsed time and writes
// the result relative to that base. Bursts of particles start when their delay has passed and then
// live on their own. When the time is up, the layer objects go and the receivers on the same
// object are told.
struct Library {
  Library();
  std::map<std::string, AnimatorController> controllers;
};

}  // namespace

// The game's own controllers live in effect_controllers.cpp.
void RegisterGameControllers(std::map<std::string, AnimatorController>& into);

namespace {
Library::Library() { RegisterGameControllers(controllers); }
Library& Lib() { return engine::Ctx().State<Library>(); }
}  // namespace

float Track::Sample(float t) const {
  // A track without keys must change nothing: 1 for the values that multiply, 0 for those that are
  // added or blended in.
  if (keys.empty()) return property == Property::Scale || property == Property::Alpha ? 1.0f : 0.0f;
  if (t <= keys.front().time) return keys.front().value;
  // Keys must be in time order, as the first one at or after t ends the segment. Between keys at 1
  // and 3 seconds, t = 1.5 gives u = 0.25 before easing.
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const Key& a = keys[i - 1];
      const Key& b = keys[i];
      const float span = b.time - a.time;
      const float u = span > 0 ? (t - a.time) / span : 1.0f;
      return engine::mathf::Lerp(a.value, b.value, engine::mathf::EaseInOut(u));
    }
  }
  return keys.back().value;
}

const State* AnimatorController::Find(const std::string& name) const {
  const auto it = states.find(name);
  return it == states.end() ? nullptr : &it->second;
}

const AnimatorController* ControllerLibrary::Load(const std::string& path) {
  auto& lib = Lib();
  const auto it = lib.controllers.find(path);
  // The pointer stays valid while other controllers are added, because map entries do not move.
  // Adding the same path again overwrites the controller, and pointers to its old states end
  // there.
  return it == lib.controllers.end() ? nullptr : &it->second;
}

void ControllerLibrary::Add(AnimatorController controller) {
  std::string path = controller.path;
  Lib().controllers[path] = std::move(controller);
}

std::vector<std::string> ControllerLibrary::Paths() {
  std::vector<std::string> out;
  for (const auto& [path, c] : Lib().controllers) out.push_back(path);
  return out;
}

}  // namespace anim

using anim::Track;

void Animator::Play(const std::string& state) {
  // Points into the controller, which must therefore outlive the playback. With no controller or
  // an unknown name the animator is left idle.
  state_ = runtimeAnimatorController ? runtimeAnimatorController->Find(state) : nullptr;
  if (!state_) return;
  stateName_ = state;
  time_ = 0;
  engine::Transform& t = transform();
  // The pose at this moment becomes the base, even if another state was halfway through.
  // lastScale_ goes back to 1 with it, so that Apply does not mistake the new base for a change
  // from outside.
  baseScale_ = t.localScale;
  baseOffset_ = t.localPosition;
  baseRotation_ = t.localRotation;
  lastScale_ = 1;
  if (auto* r = gameObject()->GetComponent<engine::SpriteRenderer>()) baseColor_ = r->color;
  burstDone_.assign(state_->bursts.size(), false);
  for (engine::GameObject* o : layerObjects_) engine::Destroy(o);
  layerObjects_.clear();
  for (const anim::Layer& layer : state_->layers) {
    engine::GameObject* child = gameObject()->CreateChild("AnimLayer");
    auto* r = child->AddComponent<engine::SpriteRenderer>();
    r->sprite = engine::Ctx().resources.LoadSprite(layer.sprite);
    r->color = layer.color;
    r->sortingOrder = layer.sortingOrder;
    child->transform().localPosition = {0, 0, -0.01f};
    layerObjects_.push_back(child);
  }
  // Shows the first pose at once; otherwise the object would appear unanimated until the next
  // Update.
  Apply(0);
  SpawnBursts(0);
}

void Animator::Update() {
  if (!state_) return;
  // A state may hold still for a while and move again: no sleep while one plays.
  engine::Ctx().clock.WakeBy(engine::Ctx().Time());
  time_ += engine::Ctx().clock.DeltaTime() * speed;
  // The pose is clamped to the duration so that a long frame still ends on the exact final values.
  Apply(std::min(time_, state_->duration));
  SpawnBursts(time_);
  // The small tolerance absorbs rounding in the summed time. Finish comes last because it clears
  // the state that the calls above read, and a receiver may remove this animator.
  if (time_ + 1e-5f >= state_->duration) Finish();
}

void Animator::Apply(float t) {
  engine::Transform& tr = transform();
  // Something else (the board re-parenting an element) may have changed the scale since the last
  // frame: keep animating relative to the new one.
  const engine::Vector3 expected = baseScale_ * lastScale_;
  // With a base of 2 and a last factor of 0.5 the scale should be 1; if it is now 3, the base
  // becomes 6, and a factor of 0.5 yields 3 again. Factors near zero are left out, as dividing by
  // them would blow the base up.
  if (lastScale_ > 1e-3f && (std::fabs(expected.x - tr.localScale.x) > 1e-4f || std::fabs(expected.y - tr.localScale.y) > 1e-4f))
    baseScale_ = tr.localScale * (1.0f / lastScale_);
  auto* renderer = gameObject()->GetComponent<engine::SpriteRenderer>();
  // A tint replaces the colour but not the opacity: the alpha below comes from baseColor_.
  engine::Color color = state_->useTint ? state_->tint : baseColor_;
  float alpha = 1, whiten = 0;
  for (const Track& track : state_->tracks) {
    const float v = track.Sample(t);
    switch (track.property) {
      case Track::Property::Scale:
        lastScale_ = v;
        tr.localScale = {baseScale_.x * v, baseScale_.y * v, baseScale_.z};
        break;
      case Track::Property::Alpha: alpha = v; break;
      // Rotation and offsets are added to the base taken by Play, with no correction as for scale:
      // whatever else moves the object along an animated axis is overwritten at the next Apply.
      case Track::Property::Rotation: tr.localRotation = baseRotation_ + v; break;
      case Track::Property::OffsetX: tr.localPosition.x = baseOffset_.x + v; break;
      case Track::Property::OffsetY: tr.localPosition.y = baseOffset_.y + v; break;
      case Track::Property::TintToWhite: whiten = v; break;
    }
  }
  if (renderer) {
    color = {engine::mathf::Lerp(color.r, 1, whiten), engine::mathf::Lerp(color.g, 1, whiten),
             engine::mathf::Lerp(color.b, 1, whiten), baseColor_.a * alpha};
    renderer->color = color;
  }
  for (size_t i = 0; i < layerObjects_.size() && i < state_->layers.size(); ++i) {
    engine::GameObject* child = layerObjects_[i];
    const anim::Layer& layer = state_->layers[i];
    // Layers know only these three properties and take them as absolute values; other tracks on a
    // layer have no effect.
    float la = 1, ls = 1, lr = 0;
    for (const Track& track : layer.tracks) {
      const float v = track.Sample(t);
      if (track.property == Track::Property::Alpha) la = v;
      if (track.property == Track::Property::Scale) ls = v;
      if (track.property == Track::Property::Rotation) lr = v;
    }
    child->transform().localScale = {ls, ls, 1};
    child->transform().localRotation = lr;
    if (auto* r = child->GetComponent<engine::SpriteRenderer>()) r->color = layer.color.WithAlpha(layer.color.a * la);
  }
}

void Animator::SpawnBursts(float t) {
  // Effects draw from their own generator, not from the runRandom that picks the shapes, so
  // particles do not alter which pieces come.
  auto& random = engine::Ctx().random;
  for (size_t i = 0; i < state_->bursts.size(); ++i) {
    const anim::ParticleBurst& b = state_->bursts[i];
    // Each burst starts once per Play; a long frame that passes several delays starts them
    // together.
    if (burstDone_[i] || t + 1e-5f < b.delay) continue;
    burstDone_[i] = true;
    const engine::Sprite* sprite = engine::Ctx().resources.LoadSprite(b.sprite);
    const engine::Vector3 ls = transform().lossyScale();
    // Particles are children and inherit the host's scale, so speeds, gravity and sizes are
    // divided by it: at scale 0.5 a speed of 3 becomes 6 locally and looks like 3 again. The lower
    // bound prevents a division by zero when the host is shrunk away.
    const float k = std::max(1e-3f, std::max(std::fabs(ls.x), std::fabs(ls.y)));
    for (int n = 0; n < b.count; ++n) {
      engine::GameObject* p = gameObject()->CreateChild("Particle");
      auto* r = p->AddComponent<engine::SpriteRenderer>();
      r->sprite = sprite;
      r->color = b.color;
      r->sortingOrder = b.sortingOrder;
      auto* part = p->AddComponent<EffectParticle>();
      // Evenly spread with a little jitter reads better than pure noise for a handful of shards.
      const float step = b.count > 1 ? b.spreadDegrees / static_cast<float>(b.count) : 0;
      // Each particle gets the middle of its own slice. Four over 360 degrees around direction 0
      // fly at -135, -45, 45 and 135, each shifted by at most 31.5, so slices do not overlap.
      const float angle = b.directionDegrees - b.spreadDegrees / 2 + step * (static_cast<float>(n) + 0.5f) +
                          random.Range(-step * 0.35f, step * 0.35f);
      const float speed = random.Range(b.speedMin, b.speedMax) / k;
      // Local up is 0 degrees; angles grow counter-clockwise as the transform's do.
      part->velocity = engine::mathf::Rotate({0, speed}, angle);
      part->gravity = {0, -b.gravity / k};
      part->spin = random.Range(-b.spinDegrees, b.spinDegrees);
      part->life = b.life * random.Range(0.8f, 1.1f);
      part->sizeStart = b.sizeStart / k;
      part->sizeEnd = b.sizeEnd / k;
      // The sprite's longer side, so that sizes mean visible size: 0.5 with a sprite of 2 gives a
      // scale of 0.25.
      part->spriteSize = sprite ? std::max(sprite->size.x, sprite->size.y) : 1.0f;
      part->alpha = b.color.a;
      p->transform().localPosition = {0, 0, -0.02f};
      p->transform().localScale = {part->sizeStart / part->spriteSize, part->sizeStart / part->spriteSize, 1};
    }
  }
}

void Animator::Finish() {
  const std::string method = state_->endMethod;
  // Cleared before the receivers are called, so one of them may start a new state on this animator
  // without losing it. The method name is copied first for the same reason.
  state_ = nullptr;
  for (engine::GameObject* o : layerObjects_) engine::Destroy(o);
  layerObjects_.clear();
  if (method.empty()) return;
  // Receivers may remove this animator: nothing of it is touched after the call.
  engine::GameObject* host = gameObject();
  // Collected before the first call, because a receiver may add or remove components and upset the
  // loop over them.
  std::vector<AnimationEventReceiver*> receivers;
  for (const auto& c : host->components())
    if (auto* r = engine::ComponentCast<AnimationEventReceiver>(c.get())) receivers.push_back(r);
  for (AnimationEventReceiver* r : receivers) r->OnAnimationEvent(method);
}

void Animator::Complete() {
  if (!state_) return;
  time_ = state_->duration;
  // Jumps to the final pose and still sends the end event, but bursts not yet started are skipped.
  Apply(time_);
  Finish();
}

// Swaps the layer pointers for their counterparts in the map. Those without one are dropped, so
// that a copied animator does not destroy layers belonging to its source.
void Animator::RemapReferences(const engine::ObjectMap& map) {
  std::vector<engine::GameObject*> mapped;
  for (engine::GameObject* o : layerObjects_)
    if (auto it = map.find(o); it != map.end()) mapped.push_back(it->second);
  layerObjects_ = std::move(mapped);
}

void Animator::OnRemoved() {
  // The layers are children of the object, not of this component, and would stay behind. No end
  // event is sent here.
  for (engine::GameObject* o : layerObjects_) engine::Destroy(o);
  layerObjects_.clear();
  state_ = nullptr;
}

void EffectParticle::Update() {
  const float dt = engine::Ctx().clock.DeltaTime();
  age += dt;
  // Leaving here also keeps the division by life below from meeting a zero.
  if (age >= life) {
    engine::Destroy(gameObject());
    return;
  }
  engine::Transform& t = transform();
  velocity = velocity + gravity * dt;
  t.localPosition.x += velocity.x * dt;
  t.localPosition.y += velocity.y * dt;
  t.localRotation += spin * dt;
  const float u = age / life;
  const float size = engine::mathf::Lerp(sizeStart, sizeEnd, u) / spriteSize;
  t.localScale = {size, size, 1};
  // The fade is slow at first: halfway through its life a particle still has 75 % of its alpha.
  if (auto* r = gameObject()->GetComponent<engine::SpriteRenderer>()) r->color.a = alpha * (1 - u * u);
}
