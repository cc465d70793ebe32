// Places a new copy of a container or element template on a grid cell, relative to an object
// that stands at the board centre.
#pragma once
#include "board/element.h"

class BehaviourExtension {
 public:
  // A copy of `container` at cell (x, y) with m_X, m_Y = (x, y) and its elements arranged.
  static ElementContainer* Generate(const engine::GameObject& obj, const ElementContainer& container, int x, int y);
  // A copy of `element`, placed on the cell of the template's own Xdelta/Ydelta.
  static Element* Generate(const engine::GameObject& obj, const Element& element, int x, int y);
};
