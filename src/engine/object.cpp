// Scene objects, transforms and components.
#include "engine/object.h"

#include <algorithm>
#include <cmath>

#include "engine/context.h"

namespace engine {

// Computes world placement from the parent chain and keeps the object tree's ownership, work
// counts and copies consistent. World values are not stored: reading one climbs from the object to
// its root, and the setters turn a world value back into one relative to the parent. A parent or a
// scene owns an object through a unique_ptr, which reparenting carries from one owner to the
// other. Attaching, removing and reparenting also pass a component count up the ancestors. Destroy
// only marks a subtree and queues it for removal.
Transform& Component::transform() const { return gameObject_->transform(); }

// ---- Transform ----

namespace {
const Transform* ParentTransform(const GameObject* owner) {
  return owner && owner->parent() ? &owner->parent()->transform() : nullptr;
}
}  // namespace

Vector3 Transform::position() const {
  const Transform* p = ParentTransform(owner_);
  return p ? p->TransformPoint(localPosition) : localPosition;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  const Vector3 s = lossyScale();
  const Vector2 r = mathf::Rotate({local.x * s.x, local.y * s.y}, rotation());
  const Vector3 origin = position();
  return {origin.x + r.x, origin.y + r.y, origin.z + local.z * s.z};
}

// Undoes TransformPoint in reverse order: subtract the origin, turn back, divide by the scale. An
// axis with zero scale gives 0 instead of infinity or NaN, so that coordinate is lost in a round
// trip.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  const Vector3 origin = position();
  const Vector3 s = lossyScale();
  const Vector2 r = mathf::Rotate({world.x - origin.x, world.y - origin.y}, -rotation());
  auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {div(r.x, s.x), div(r.y, s.y), div(world.z - origin.z, s.z)};
}

void Transform::SetPosition(Vector3 world) {
  const Transform* p = ParentTransform(owner_);
  localPosition = p ? p->InverseTransformPoint(world) : world;
}

float Transform::rotation() const {
  const Transform* p = ParentTransform(owner_);
  return p ? p->rotation() + localRotation : localRotation;
}

void Transform::SetRotation(float worldDegrees) {
  const Transform* p = ParentTransform(owner_);
  localRotation = p ? worldDegrees - p->rotation() : worldDegrees;
}

float Transform::EulerZ() const {
  float r = std::fmod(rotation(), 360.0f);
  if (r < 0) r += 360.0f;
  // Adding 360 to a tiny negative angle such as -0.000001 rounds to exactly 360 in a float, which
  // lies outside the range, so it is folded to 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

// Scales multiply axis by axis and ignore the rotation between levels, so the skew of a turned
// child under an uneven parent is not represented.
Vector3 Transform::lossyScale() const {
  const Transform* p = ParentTransform(owner_);
  if (!p) return localScale;
  const Vector3 ps = p->lossyScale();
  return {ps.x * localScale.x, ps.y * localScale.y, ps.z * localScale.z};
}

void Transform::RotateAround(Vector3 point, float degrees) { TurnAbout(point, degrees).Apply(*this); }

TurnAbout::TurnAbout(Vector3 point, float degrees) : point_(point), degrees_(degrees), turn_(degrees) {}

void TurnAbout::Apply(Transform& t) {
  const Transform* p = ParentTransform(t.owner_);
  if (!p) {
    const Vector3 pos = t.localPosition;
    const Vector2 r = turn_({pos.x - point_.x, pos.y - point_.y});
    t.localPosition = {point_.x + r.x, point_.y + r.y, pos.z};
    t.localRotation += degrees_;
    // A root turned in the pass moves the kept parent when it is that parent's ancestor.
    if (parent_ && t.owner_ && !t.owner_->children().empty() && parent_->owner_->IsDescendantOf(t.owner_))
      parent_ = nullptr;
    return;
  }
  // Out to the world through the parent, turned there, and back (the same sums as position() and
  // SetPosition() make, so the result is the same to the bit).
  if (p != parent_) {
    // Turning a non-root object that is the kept parent or one of its ancestors also lands here,
    // since its own parent is a different one, so stale values get replaced. A parent moved by
    // other means between two calls goes unnoticed.
    parent_ = p;
    origin_ = p->position();
    const float turn = p->rotation();
    scale_ = p->lossyScale();
    out_ = mathf::Turn(turn);
    back_ = mathf::Turn(-turn);
  }
  const Vector3 s = scale_;
  const Vector2 out = out_({t.localPosition.x * s.x, t.localPosition.y * s.y});
  const Vector3 pos{origin_.x + out.x, origin_.y + out.y, origin_.z + t.localPosition.z * s.z};
  const Vector2 r = turn_({pos.x - point_.x, pos.y - point_.y});
  // Adding the origin and the point only to subtract them again is needed: shortening the sums
  // would round differently and break the bit-for-bit match.
  const Vector3 world{point_.x + r.x, point_.y + r.y, pos.z};
  const Vector2 back = back_({world.x - origin_.x, world.y - origin_.y});
  auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  t.localPosition = {div(back.x, s.x), div(back.y, s.y), div(world.z - origin_.z, s.z)};
  t.localRotation += degrees_;
  // The kept parent is now t's own, which turning t leaves where it was.
}

// ---- GameObject ----

GameObject::GameObject(std::string n) : name(std::move(n)), life_(std::make_shared<ObjectLife>()) {
  transform_.owner_ = this;
}

GameObject::~GameObject() {
  // Children go first so that their components never see a half-destroyed parent.
  children_.clear();
  components_.clear();
  // Refs share this record and keep it alive past the object, so they read null from here on.
  life_->alive = false;
}

GameObject* GameObject::CreateChild(std::string childName) {
  auto child = std::make_unique<GameObject>(std::move(childName));
  child->parent_ = this;
  GameObject* raw = child.get();
  children_.push_back(std::move(child));
  return raw;
}

bool GameObject::IsDescendantOf(const GameObject* ancestor) const {
  for (const GameObject* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

// Takes the owning pointer out of the old list, moves the counts, then hands the pointer to the
// new owner. World values are read first because they depend on the old parent.
void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
  if (newParent == parent_ && (newParent || scene_)) return;
  if (newParent == this || (newParent && newParent->IsDescendantOf(this))) return;
  const Vector3 worldPos = transform_.position();
  const float worldRot = transform_.rotation();
  const Vector3 worldScale = transform_.lossyScale();

  std::unique_ptr<GameObject> self;
  if (parent_) {
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    if (it != siblings.end()) {
      self = std::move(*it);
      siblings.erase(it);
    }
  } else if (scene_) {
    self = scene_->Detach(this);
  }
  Scene* scene = scene_;
  if (!scene && parent_) {
    for (GameObject* p = parent_; p; p = p->parent_)
      if (p->scene_) scene = p->scene_;
  }
  if (!self) return;  // not owned by anything we know: leave it alone
  ++s_hierarchyChanges;

  // A subtree with 2 counted components takes 2 from the old chain and adds 2 to the new one. The
  // dirty flags are set by hand because AddFrameWork flags the parent of an object whose count
  // crosses zero, not the object whose child list changed.
  if (parent_) {
    parent_->AddFrameWork(-frameWork_);
    parent_->workChildrenDirty_ = true;
  }
  if (newParent) {
    newParent->AddFrameWork(frameWork_);
    newParent->workChildrenDirty_ = true;
  }
  parent_ = newParent;
  scene_ = nullptr;
  if (newParent) {
    newParent->children_.push_back(std::move(self));
  } else {
    Scene* target = scene ? scene : Ctx().scenes.Current();
    target->AdoptRoot(std::move(self));
  }
  if (worldPositionStays) {
    transform_.SetPosition(worldPos);
    transform_.SetRotation(worldRot);
    const Vector3 ps = newParent ? newParent->transform_.lossyScale() : Vector3::One();
    auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    transform_.localScale = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
  }
}

// Matches one path part per level and takes the first child of that name without backtracking, so
// a later sibling of the same name is not searched. An empty path returns this object.
GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (const auto& c : cur->children_)
      if (c->name == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<GameObject*>(cur);
}

Scene* GameObject::OwningScene() const {
  const GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->scene_;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  c->gameObject_ = this;
  components_.push_back(std::move(c));
  AddFrameWork(1);
}

void GameObject::RemoveComponent(Component* c) {
  const auto before = components_.size();
  // Read before the erase destroys the component. One with frameDone_ set has already left the
  // count and must not be subtracted again.
  const bool counted = std::any_of(components_.begin(), components_.end(),
                                   [c](const auto& p) { return p.get() == c && !p->frameDone_; });
  std::erase_if(components_, [c](const auto& p) { return p.get() == c; });
  if (components_.size() != before && counted) AddFrameWork(-1);
}

void GameObject::AddFrameWork(int n) {
  for (GameObject* o = this; o; o = o->parent_) {
    const bool had = o->frameWork_ != 0;
    o->frameWork_ += n;
    // Going from 1 to 0 or from 0 to 1 changes which children the parent has to visit; going from
    // 2 to 1 does not, so the parent's list stays valid.
    if (had != (o->frameWork_ != 0) && o->parent_) o->parent_->workChildrenDirty_ = true;
  }
}

std::unique_ptr<GameObject> GameObject::CloneInto(ObjectMap& map) const {
  auto copy = std::make_unique<GameObject>(name);
  map[this] = copy.get();
  copy->active_ = active_;
  copy->transform_.localPosition = transform_.localPosition;
  copy->transform_.localRotation = transform_.localRotation;
  copy->transform_.localScale = transform_.localScale;
  copy->components_.reserve(components_.size());
  copy->children_.reserve(children_.size());
  for (const auto& c : components_) copy->Attach(c->Clone());
  for (const auto& child : children_) {
    auto cc = child->CloneInto(map);
    cc->parent_ = copy.get();
    // The child had no parent while it was copied, so its count did not reach this object and is
    // added here: two own components and a child with one make 3.
    copy->frameWork_ += cc->frameWork_;
    copy->children_.push_back(std::move(cc));
  }
  return copy;
}

std::unique_ptr<GameObject> GameObject::CloneTree() const {
  // The map's buckets are kept from copy to copy (a copy made while remapping gets its own map).
  static thread_local ObjectMap spare;
  static thread_local bool inUse = false;
  ObjectMap own;
  ObjectMap& map = inUse ? own : spare;
  struct Use {
    bool& flag;
    bool was;
    ~Use() { flag = was; }
  } use{inUse, inUse};
  inUse = true;
  // Entries can remain when an earlier copy ended in an exception, so the map is emptied before
  // use as well as after.
  map.clear();
  auto copy = CloneInto(map);
  // References can point anywhere in the tree, so remapping waits until the whole copy is in the
  // map, and it covers inactive objects too.
  copy->VisitHierarchy(true, [&](const GameObject& o) {
    for (const auto& c : o.components_) c->RemapReferences(map);
    return true;
  });
  map.clear();
  return copy;
}

void Destroy(GameObject* object) {
  if (!object || object->destroying()) return;
  object->VisitHierarchy(true, [](const GameObject& o) {
    o.life()->destroying = true;
    return true;
  });
  Ctx().scenes.QueueDestroy(object);
}

}  // namespace engine
