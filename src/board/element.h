// Board pieces: one hexagonal element, the container that moves a group of them, a board slot,
// a staged board change and the error for saving into a busy slot.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "board/cell_transform.h"
#include "engine/object.h"

class ElementContainer;

// One hexagonal piece drawn on screen; its cell is given relative to its container.
class Element final : public engine::Component {
 public:
  ENGINE_COMPONENT(Element)

  enum class TypeEnum : int { shape = 0, extension = 1, falling_extension = 2, core = 3, lump = 4, plume = 5 };

  int Xdelta = 0;
  int Ydelta = 0;
  TypeEnum ElementType = TypeEnum::shape;

  // The deltas turned about (0,0) by `rotationAngle` degrees (positive: clockwise).
  CellTransform GetTransform(int rotationAngle) const;
  CellTransform GetAbsolutePosition(const ElementContainer& parent) const;
  bool HaveLump() const { return _withLump; }
  // Only a shape element without a lump may take one: "This object can not have Lump!".
  void SaveLump();
  // Scene data: the lump piece's own element is drawn with the lump from the start.
  void SetLumpMarkInTemplate() { _withLump = true; }

 private:
  bool _withLump = false;
};

// A container's own animation, scene data beside the container on its object: the container
// plays it when its object starts (a falling piece's appearance).
class ContainerAnimation {
 public:
  virtual ~ContainerAnimation() = default;
  virtual void PlayOwnAnimation(ElementContainer& container) = 0;
};

// A group of elements moved together: a falling shape, a core extension, a lump, a super tool.
// Its elements are the Element components of its object hierarchy, in hierarchy order.
class ElementContainer : public engine::Component {
 public:
  ENGINE_COMPONENT(ElementContainer)

  // Plays the container's own animation, when its object has one, once: Start does, and a
  // creator that shows the container in the frame it is made calls it first, so that no frame
  // shows the container before its animation. A copy of a container that has played it does not
  // play it again.
  void Start() override { PlayOwnAnimation(); }
  void PlayOwnAnimation();
  bool OwnAnimationPlayed() const { return m_ownAnimationPlayed; }

  int m_X = 0;
  int m_Y = 0;
  // The trail visual drawn behind a falling container, when it has one.
  engine::Ref<engine::GameObject> plume;

  CellTransform Coords() const { return {m_X, m_Y}; }
  // Changes the grid coordinate only; the screen position follows on ArrangeOnScreen.
  void Move(CellTransform c) {
    m_X += c.X;
    m_Y += c.Y;
  }
  void ArrangeOnScreen(engine::Vector3 zero);
  void ArrangeChild();
  CellTransform GetCoordinates(const Element& e) const { return {m_X + e.Xdelta, m_Y + e.Ydelta}; }
  std::vector<CellTransform> GetChildCoordinates() const;
  std::vector<CellTransform> GetChildCoordinates(const std::function<bool(const Element&)>& filter) const;
  std::vector<Element*> Elements() const;
  void DestroyPlume();

  // Super tools override this; the board refuses to save them.
  virtual bool IsSuperTool() const { return false; }

  // Visits the elements in hierarchy order without allocating; `f` returns false to stop.
  // Returns false when stopped.
  template <class F>
  bool ForEachElement(F&& f) const {
    return gameObject() ? Walk(*gameObject(), f) : true;
  }

  void RemapReferences(const engine::ObjectMap& map) override;

 private:
  bool m_ownAnimationPlayed = false;
  template <class F>
  static bool Walk(const engine::GameObject& o, F& f) {
    if (!o.activeSelf()) return true;
    for (const auto& c : o.components()) {
      Element* e = engine::ComponentCast<Element>(c.get());
      if (e && !f(*e)) return false;
    }
    for (const auto& child : o.children())
      if (!Walk(*child, f)) return false;
    return true;
  }
};

// One slot of the board: its background hex and at most one occupant. The occupant's Element is
// kept beside it, as every board algorithm asks for it.
class Cell {
 public:
  Cell() = default;
  explicit Cell(engine::GameObject* cellIcon, engine::GameObject* cellObject = nullptr) : m_cellIcon(cellIcon) {
    SetCellObject(cellObject);
  }

  engine::GameObject* CellIcon() const { return m_cellIcon; }
  engine::GameObject* CellObject() const { return m_cellObject; }
  // Makes `occupant` (or nothing) the cell's occupant. It does not destroy a previous one.
  void SetCellObject(engine::GameObject* occupant) {
    m_cellObject = occupant;
    m_element = occupant ? occupant->GetComponent<Element>() : nullptr;
    s_writes.fetch_add(1, std::memory_order_relaxed);
  }
  void Clear() {
    m_cellObject = nullptr;
    m_element = nullptr;
    s_writes.fetch_add(1, std::memory_order_relaxed);
  }
  bool Occupied() const { return m_cellObject != nullptr; }
  Element* GetElement() const { return m_element; }

  // Occupant writes to any cell so far: a board's list of occupied cells stays good until the next.
  static uint64_t Writes() { return s_writes.load(std::memory_order_relaxed); }

 private:
  engine::GameObject* m_cellIcon = nullptr;
  engine::GameObject* m_cellObject = nullptr;
  Element* m_element = nullptr;
  inline static std::atomic<uint64_t> s_writes{0};
};

struct BoardChange {
  enum class Type : int { Remove = 0, Add = 1 };
  CellTransform Coordinate;
  Type ChangeType = Type::Remove;
};

// Raised when an element is saved into an occupied cell without leave to replace the occupant.
class CellNotEmptyException : public std::runtime_error {
 public:
  explicit CellNotEmptyException(const std::string& message) : std::runtime_error(message) {}
  CellNotEmptyException(int x, int y)
      : std::runtime_error("Cell is busy. X = " + std::to_string(x) + ", Y = " + std::to_string(y)) {}
};
