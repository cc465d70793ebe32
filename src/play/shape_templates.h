// The falling shapes, the core extension and the single shape element as scene templates.
#pragma once
#include <vector>

#include "board/cell_transform.h"
#include "engine/scene.h"

class Spawner;
class ElementContainer;

namespace ShapeTemplates {

struct ShapeDefinition {
  const char* name;  // reported to analytics as the shape type
  std::vector<CellTransform> cells;
};

// Index order matters: levels below 4 draw from the first four, every run starts with 8 then 6.
const std::vector<ShapeDefinition>& Definitions();

// A container template with one shape element per cell.
ElementContainer* CreateShapeTemplate(engine::Scene& scene, const ShapeDefinition& definition);

// Creates every template in `scene` and hands them to `spawner`.
void Install(engine::Scene& scene, Spawner& spawner);

}  // namespace ShapeTemplates
