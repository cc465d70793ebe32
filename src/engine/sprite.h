// Pictures: a named sprite with vector art that the front end rasterises at start-up. Headless
// runs keep the same names and sizes without pixels.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {

// One filled and/or stroked path, in sprite units (the sprite's centre at (0,0), y up).
struct VectorPath {
  std::vector<Vector2> points;
  Color fill = Color::Clear();
  Color stroke = Color::Clear();
  float strokeWidth = 0;  // in units
  bool closed = true;
};

// A filled outline, and a line along points (closed or open).
inline VectorPath FillPath(std::vector<Vector2> points, Color fill) {
  VectorPath p;
  p.points = std::move(points);
  p.fill = fill;
  return p;
}
inline VectorPath StrokePath(std::vector<Vector2> points, Color stroke, float width, bool closed = true) {
  VectorPath p;
  p.points = std::move(points);
  p.stroke = stroke;
  p.strokeWidth = width;
  p.closed = closed;
  return p;
}

struct VectorArt {
  std::vector<VectorPath> paths;
};

struct Sprite {
  std::string folder;  // resource folder, e.g. "BoardParts"
  std::string name;    // picture name inside the folder
  Vector2 size{1, 1};  // extent in world units at scale 1
  std::shared_ptr<const VectorArt> art;
  int id = -1;  // index in the resource registry, stable for a run

  std::string Path() const { return folder.empty() ? name : folder + "/" + name; }
};

}  // namespace engine
