// Creating pieces on grid cells.
#include "presentation/behaviour_extension.h"

#include "engine/scene.h"

ElementContainer* BehaviourExtension::Generate(const engine::GameObject& obj, const ElementContainer& container, int x,
                                               int y) {
  // The cell is measured from where obj stands at the moment of the call, so obj must be in place
  // first.
  const engine::Vector3 p = CellTransform::ToWorldCoordinates(x, y, obj.transform().position());
  ElementContainer* copy = engine::Instantiate(container, p, 0);
  copy->m_X = x;
  copy->m_Y = y;
  copy->transform().localScale = CellTransform::CellElementScale;
  // Comes last, so the elements are arranged with the copy's cell and scale already set.
  copy->ArrangeChild();
  return copy;
}

Element* BehaviourExtension::Generate(const engine::GameObject& obj, const Element& element, int x, int y) {
  const engine::Vector3 zero = obj.transform().position();
  Element* copy = engine::Instantiate(element, CellTransform::ToWorldCoordinates(x, y, zero), 0);
  copy->transform().localScale = CellTransform::CellElementScale;
  // This second placement decides where the copy ends up: template offsets (1, 0) put it on cell
  // (1, 0) around obj.
  copy->transform().SetPosition(CellTransform::ToWorldCoordinates(element.Xdelta, element.Ydelta, zero));
  return copy;
}
