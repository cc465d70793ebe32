// Scene objects: names, parent and children in order, activation, a 2D transform (position,
// rotation about the view axis, scale), and components found by type.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/draw_hash.h"
#include "engine/math.h"
#include "engine/sprite.h"

namespace engine {

class GameObject;
class Component;

// Shared by an object and every weak reference to it: tells whether the object still exists.
struct ObjectLife {
  bool alive = true;       // false once the object's memory is gone
  bool destroying = false; // Destroy was called; removed at the end of the frame
};

using ObjectMap = std::unordered_map<const GameObject*, GameObject*>;

// Base of every scene script. Copied with its object when a template is instantiated.
class Component {
 public:
  virtual ~Component() = default;
  GameObject* gameObject() const { return gameObject_; }
  class Transform& transform() const;

  bool enabled = true;

  // Called once before the first Update, on the first frame the component is live.
  virtual void Start() {}
  // Called every frame the component is live. A component that does not override it is called
  // once, and the frame loop leaves it alone from then on.
  virtual void Update() { noUpdate_ = true; }
  // Adds every field that changes how the component is drawn (drawables only).
  virtual void HashDrawn(DrawHasher&) const {}
  // Deep copy for template instantiation; ENGINE_COMPONENT(T) writes it.
  virtual std::unique_ptr<Component> Clone() const = 0;
  // After a copy, pointers into the copied tree are moved to the new objects.
  virtual void RemapReferences(const ObjectMap&) {}

  bool started() const { return started_; }

 protected:
  Component() = default;
  Component(const Component& other) : enabled(other.enabled) {}
  Component& operator=(const Component&) = delete;

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* gameObject_ = nullptr;
  bool started_ = false;
  bool noUpdate_ = false;   // its Update is the empty one
  bool frameDone_ = false;  // started and without Update: the frame loop no longer visits it
};

#define ENGINE_COMPONENT(T) \
  std::unique_ptr<::engine::Component> Clone() const override { return std::make_unique<T>(*this); }

// dynamic_cast<T*> for components, remembered per dynamic type: the frame's look-ups ask the same
// few questions of the same few types all the time, and a failed dynamic_cast walks the class
// tree comparing type names. The cast's pointer offset is fixed for a given dynamic type, so it is
// kept beside the type_info's address (two type_info objects of one type just take two slots).
template <class T>
struct ComponentCastTable {
  struct Slot {
    const std::type_info* type;
    std::ptrdiff_t offset;  // NoCast: not a T
  };
  static constexpr std::ptrdiff_t NoCast = PTRDIFF_MIN;
  static constexpr size_t Slots = 64;  // a power of two, well above the game's component types
  static size_t Home(const std::type_info* type) { return (reinterpret_cast<uintptr_t>(type) >> 4) & (Slots - 1); }
  static T* Answer(Component* c, const Slot& s) {
    return s.offset == NoCast ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + s.offset);
  }
  inline static thread_local Slot table[Slots];
  inline static thread_local size_t used;

  // Past the home slot: the rest of the probe, and the first cast of a type.
  [[gnu::noinline]] static T* Probe(Component* c, const std::type_info* type) {
    size_t i = Home(type);
    for (size_t probe = 0; probe < Slots; ++probe, i = (i + 1) & (Slots - 1)) {
      const Slot& s = table[i];
      if (s.type == type) return Answer(c, s);
      if (!s.type) break;
    }
    T* t = dynamic_cast<T*>(c);
    // Three quarters full at most, so that a probe always ends at an empty slot.
    if (used < Slots * 3 / 4) {
      table[i] = {type, t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : NoCast};
      ++used;
    }
    return t;
  }
};

template <class T>
T* ComponentCast(Component* c) {
  if (!c) return nullptr;
  // A final class has no subclasses: the exact type is the whole answer.
  if constexpr (std::is_final_v<T>) return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
  using Table = ComponentCastTable<T>;
  // The answer is nearly always in the type's home slot: that look is made in place.
  const std::type_info* type = &typeid(*c);
  const auto& home = Table::table[Table::Home(type)];
  if (home.type == type) return Table::Answer(c, home);
  return Table::Probe(c, type);
}

// Position, rotation about z (degrees, counter-clockwise as seen on screen) and scale, relative to
// the parent; world values are derived.
class Transform {
 public:
  Vector3 localPosition{};
  float localRotation = 0;  // degrees about z
  Vector3 localScale{1, 1, 1};

  Vector3 position() const;
  void SetPosition(Vector3 world);
  float rotation() const;  // world z angle in degrees
  void SetRotation(float worldDegrees);
  // The z Euler angle as an engine reports it: the world rotation in [0, 360).
  float EulerZ() const;
  Vector3 lossyScale() const;
  // Turns the object about its own z axis.
  void Rotate(float degrees) { localRotation += degrees; }
  // Turns the object about a world point (z axis), moving and rotating it.
  void RotateAround(Vector3 point, float degrees);
  // World point of a point given in this object's local space.
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

 private:
  friend class GameObject;
  friend class TurnAbout;
  GameObject* owner_ = nullptr;
};

// RotateAround for many objects in one pass, to the bit: the angle's cosine and sine are taken
// once, and a parent's world values once for the children that follow it, until a root turned in
// the pass holds that parent.
class TurnAbout {
 public:
  TurnAbout(Vector3 point, float degrees);
  void Apply(Transform& t);

 private:
  Vector3 point_;
  float degrees_;
  mathf::Turn turn_;
  const Transform* parent_ = nullptr;  // whose world values are kept below
  Vector3 origin_{}, scale_{};
  mathf::Turn out_{0}, back_{0};
};

class GameObject {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  // Hierarchy.
  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  // Creates a child; the new object is active.
  GameObject* CreateChild(std::string childName);
  // Moves this object under `newParent` (nullptr: to the scene's roots). With
  // `worldPositionStays` its world position, rotation and scale are kept.
  void SetParent(GameObject* newParent, bool worldPositionStays = true);
  // Looks up a descendant by "child/grandchild" path; nullptr when absent.
  GameObject* Find(std::string_view path) const;
  bool IsDescendantOf(const GameObject* ancestor) const;
  // The scene that owns this object's root; nullptr for templates and loose trees.
  class Scene* OwningScene() const;

  // Activation.
  void SetActive(bool value) {
    if (active_ != value) ++s_hierarchyChanges;
    active_ = value;
  }
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  // Activations and parent changes of any object so far: while it stays the same, no object's
  // activeInHierarchy() has changed.
  static uint64_t HierarchyChanges() { return s_hierarchyChanges; }

  // Lifetime: Destroy() marks the object; the engine removes it at the end of the frame.
  bool destroying() const { return life_->destroying; }
  const std::shared_ptr<ObjectLife>& life() const { return life_; }

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get())) return t;
    return nullptr;
  }
  // This object first, then its descendants in hierarchy order (depth first).
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitHierarchy(includeInactive, [&](const GameObject& o) {
      if (!found) found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitHierarchy(includeInactive, [&](const GameObject& o) {
      for (const auto& c : o.components_)
        if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
      return true;
    });
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  void RemoveComponent(Component* c);

  // Depth-first walk; `visit(const GameObject&)` returns false to stop. Inactive subtrees are
  // skipped unless asked.
  template <class F>
  void VisitHierarchy(bool includeInactive, F&& visit) const {
    VisitImpl(includeInactive, visit);
  }

  // Deep copy of this object tree with its components (template instantiation).
  std::unique_ptr<GameObject> CloneTree() const;

 private:
  friend class Transform;
  friend class Scene;
  friend class Engine;
  friend class SceneManager;
  friend void Destroy(GameObject*);
  friend GameObject* Instantiate(const GameObject&, Vector3, float, GameObject*);
  void Attach(std::unique_ptr<Component> c);
  std::unique_ptr<GameObject> CloneInto(ObjectMap& map) const;
  template <class F>
  bool VisitImpl(bool includeInactive, F& visit) const {
    if (!includeInactive && !active_) return true;
    if (!visit(*this)) return false;
    for (const auto& c : children_)
      if (!c->VisitImpl(includeInactive, visit)) return false;
    return true;
  }
  // Adds `n` to the frame loop's count of this object and its ancestors.
  void AddFrameWork(int n);

  Transform transform_;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool active_ = true;
  inline static thread_local uint64_t s_hierarchyChanges = 0;
  // Components in this subtree the frame loop still visits (not yet started, or with an Update):
  // subtrees at zero are skipped without a walk.
  int frameWork_ = 0;
  // The children whose frameWork_ is not zero, in order; rebuilt when one of them changes.
  std::vector<GameObject*> workChildren_;
  bool workChildrenDirty_ = true;
  std::shared_ptr<ObjectLife> life_;
  class Scene* scene_ = nullptr;  // set on roots only
};

// Marks an object and its subtree for removal at the end of the frame. Null is ignored.
void Destroy(GameObject* object);
inline bool IsAlive(const GameObject* o) { return o && !o->destroying(); }

// A weak reference that knows when its object has been destroyed (like an engine's null check).
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) life_ = Owner(p)->life();
  }
  T* get() const { return (ptr_ && life_ && life_->alive && !life_->destroying) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }

 private:
  static const GameObject* Owner(T* p) {
    if constexpr (std::is_base_of_v<GameObject, T>)
      return p;
    else
      return p->gameObject();
  }
  T* ptr_ = nullptr;
  std::shared_ptr<ObjectLife> life_;
};

// Draws a sprite at the object's transform. Order: far z first, then sortingOrder, then
// hierarchy order.
class SpriteRenderer : public Component {
 public:
  ENGINE_COMPONENT(SpriteRenderer)
  const Sprite* sprite = nullptr;
  Color color = Color::White();
  int sortingOrder = 0;
  void HashDrawn(DrawHasher& h) const override {
    h.Add(sprite);
    h.Add(color);
    h.Add(sortingOrder);
  }
};

}  // namespace engine
