// Builds a level's hex picture from its change steps.
#include "presentation/level_icon_constructor.h"

#include <algorithm>

#include "engine/context.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace Assets::Scripts::LevelSelectScene {

using Level::CoreType;
using Level::LevelChangeOperation;

std::vector<CellTransform> LevelIconConstructor::ReachedCells(const Level::LevelDescription& description,
                                                              int maxCleanedElements) {
  std::vector<CellTransform> cells;
  for (const LevelChangeStep& step : description.ChangeSteps) {
    if (step.ElementsToClean > maxCleanedElements) continue;
    for (const auto& change : step.Changes) {
      const auto it = std::find(cells.begin(), cells.end(), change.Transform);
      if (change.Operation == LevelChangeOperation::Add) {
        if (it == cells.end()) cells.push_back(change.Transform);
      } else if (it != cells.end()) {
        cells.erase(it);
      }
    }
  }
  return cells;
}

float LevelIconConstructor::Construct(const Level::LevelDescription& description, SpriteIdentifier& identifier,
                                      const engine::GameObject& elementTemplate, engine::GameObject* parent,
                                      const engine::Camera& camera, int maxWidth, bool levelCompleted,
                                      const engine::GameObject& canvas, int maxCleanedElements) {
  std::vector<CellTransform> cells = ReachedCells(description, maxCleanedElements);
  if (cells.empty() || !parent) return 0;
  const auto* canvasRect = canvas.GetComponent<engine::UiRect>();
  const float ch = canvasRect ? canvasRect->size.y : engine::UiSystem::ReferenceHeight;
  const float unit = ch / (2 * camera.orthographicSize);  // canvas units per world unit
  const float s = 1.2f * unit;
  int radius = 0;
  for (const auto& c : cells) radius = std::max(radius, c.GetCircleRadius());
  const float width = s * static_cast<float>(2 * radius - 1);
  const bool sevenCore = description.Core == CoreType::Hexa7_v1 || description.Core == CoreType::Hexa7_v2;
  float scale = width > static_cast<float>(maxWidth) ? static_cast<float>(maxWidth) / width : 1.0f;
  if (sevenCore) scale = std::min(scale, 0.7f);

  const CellTransform centre;
  if (std::find(cells.begin(), cells.end(), centre) == cells.end()) cells.push_back(centre);
  const auto in = [&](const CellTransform& c) {
    return c != centre && std::find(cells.begin(), cells.end(), c) != cells.end();
  };
  const auto& set = levelCompleted ? identifier.GetLevelSelectBlueMapElementSprites()
                                   : identifier.GetLevelSelectWhiteMapElementSprites();
  for (const auto& cell : cells) {
    SpriteRenderInfo info;
    float factor = 1;
    if (cell == centre) {
      info.Sprite = identifier.GetCoreSprite(description.Core);
      factor = sevenCore ? 2.5f : 1.0f;
    } else {
      std::array<bool, 6> pattern{};
      const auto neighbours = cell.GetNeighbours();
      for (size_t j = 0; j < 6; ++j) pattern[j] = in(neighbours[j]);
      info = SpriteIdentifier::FindSpriteForCoreExtension(pattern, set);
    }
    // Canvas elements do not scale with their parent, so the picture's scale goes into each
    // element's place and size.
    const engine::Vector3 world = cell.ToWorldCoordinates({});
    engine::GameObject* element = engine::Instantiate(elementTemplate, {}, 0, parent);
    element->name = cell == centre ? "Core" : "Cell " + cell.ToString();
    if (auto* rect = element->GetComponent<engine::UiRect>()) {
      rect->anchor = rect->pivot = {0.5f, 0.5f};
      rect->offset = {world.x * unit * scale, world.y * unit * scale};
      rect->size = {s * factor * scale, s * factor * scale};
    }
    if (auto* image = element->GetComponent<engine::UiImage>()) image->sprite = info.Sprite;
    element->transform().localRotation = static_cast<float>(info.RotationAngle);
  }
  return scale;
}

}  // namespace Assets::Scripts::LevelSelectScene
