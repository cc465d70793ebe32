// Board pieces: elements and their containers.
#include "board/element.h"

// Turns an element's container-relative deltas into board cells and world positions, and runs the
// container's child queries, own animation and plume. A container's cell plus an element's deltas
// gives the board cell. The queries go through ForEachElement, so inactive objects and everything
// below them are left out.
CellTransform Element::GetTransform(int rotationAngle) const {
  if (rotationAngle == 0) return {Xdelta, Ydelta};
  return CellTransform::GetRotated(Xdelta, Ydelta, rotationAngle);
}

CellTransform Element::GetAbsolutePosition(const ElementContainer& parent) const {
  return {parent.m_X + Xdelta, parent.m_Y + Ydelta};
}

void Element::SaveLump() {
  if (ElementType != TypeEnum::shape || _withLump) throw std::logic_error("This object can not have Lump!");
  _withLump = true;
}

void ElementContainer::ArrangeOnScreen(engine::Vector3 zero) {
  transform().SetPosition(CellTransform::ToWorldCoordinates(m_X, m_Y, zero));
}

// Reads the container's current world position as the origin, so ArrangeOnScreen has to run first
// after a Move. With deltas (0,0) an element lands on the container itself.
void ElementContainer::ArrangeChild() {
  const engine::Vector3 zero = transform().position();
  ForEachElement([&](Element& e) {
    // An element on the container's own object shares its transform, so placing it would move the
    // whole group.
    if (e.gameObject() != gameObject())
      e.transform().SetPosition(CellTransform::ToWorldCoordinates(e.Xdelta, e.Ydelta, zero));
    return true;
  });
}

std::vector<CellTransform> ElementContainer::GetChildCoordinates() const {
  std::vector<CellTransform> out;
  ForEachElement([&](const Element& e) {
    out.push_back(GetCoordinates(e));
    return true;
  });
  return out;
}

std::vector<CellTransform> ElementContainer::GetChildCoordinates(
    const std::function<bool(const Element&)>& filter) const {
  std::vector<CellTransform> out;
  ForEachElement([&](const Element& e) {
    if (filter(e)) out.push_back(GetCoordinates(e));
    return true;
  });
  return out;
}

std::vector<Element*> ElementContainer::Elements() const {
  std::vector<Element*> out;
  ForEachElement([&](Element& e) {
    out.push_back(&e);
    return true;
  });
  return out;
}

void ElementContainer::PlayOwnAnimation() {
  if (m_ownAnimationPlayed) return;
  // Set before anything plays, so a nested call returns at once.
  m_ownAnimationPlayed = true;
  // Collected first: playing may add components to the object.
  std::vector<ContainerAnimation*> own;
  for (const auto& c : gameObject()->components())
    if (auto* a = dynamic_cast<ContainerAnimation*>(c.get()); a && c->enabled) own.push_back(a);
  for (ContainerAnimation* a : own) a->PlayOwnAnimation(*this);
}

void ElementContainer::DestroyPlume() {
  if (auto* p = plume.get()) engine::Destroy(p);
  plume = nullptr;
}

void ElementContainer::RemapReferences(const engine::ObjectMap& map) {
  // After a copy, the plume must point at the copied object; one absent from the map keeps its
  // target.
  if (auto* p = plume.get())
    if (auto it = map.find(p); it != map.end()) plume = it->second;
}
