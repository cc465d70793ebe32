// Level pictures for the level map and the level-end popup.
#include "presentation/level_icon_constructor.h"

#include <algorithm>
#include <array>

#include "engine/scene.h"
#include "engine/ui.h"

namespace Assets::Scripts::LevelSelectScene {

using Level::CoreType;
using Level::LevelChangeOperation;

// Replays the reached steps in list order, so a Remove cancels an earlier Add. Adding a cell
// already present changes nothing, and a cell removed and added again moves to the end.
std::vector<CellTransform> LevelIconConstructor::ReachedCells(const Level::LevelDescription& description,
                                                             int maxCleanedElements) {
  std::vector<CellTransform> cells;  // insertion order, as the picture is built in it
  for (const LevelChangeStep& step : description.ChangeSteps) {
    // Skipping instead of stopping means the steps needn't be sorted by their threshold.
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

void LevelIconConstructor::Construct(const Level::LevelDescription& description, SpriteIdentifier& identifier,
                                     const engine::GameObject& elementTemplate, engine::GameObject* parent,
                                     const engine::Camera& camera, int maxWidth, bool levelCompleted,
                                     const engine::GameObject& canvas, int maxCleanedElements) {
  if (!parent) return;
  std::vector<CellTransform> cells = ReachedCells(description, maxCleanedElements);
  if (cells.empty()) return;  // nothing reached: no picture
  const auto* canvasRect = canvas.GetComponent<engine::UiRect>();
  const float ch = canvasRect ? canvasRect->size.y : engine::UiSystem::ReferenceHeight;
  // A size of zero or less falls back to 1, which keeps the division below valid.
  const float ortho = camera.orthographicSize > 0 ? camera.orthographicSize : 1.0f;
  // The camera's height spans 2 * ortho world units: a canvas 1920 high with ortho 10 gives 96.
  const float unit = ch / (2 * ortho);  // canvas units per world unit
  const float s = 1.2f * unit;
  int rings = 0;
  for (const auto& c : cells) rings = std::max(rings, c.GetCircleRadius());
  // The width is that of a row through the centre: 3 rings make 5 cells. It ignores the enlarged
  // core. If rings is 0 the width is negative and the scale stays 1.
  const float width = s * static_cast<float>(2 * rings - 1);
  float scale = width > static_cast<float>(maxWidth) && width > 0 ? static_cast<float>(maxWidth) / width : 1.0f;
  const bool bigCore = description.Core == CoreType::Hexa7_v1 || description.Core == CoreType::Hexa7_v2;
  // The cap shrinks the whole picture, even one that already fits, because a big core is drawn at
  // 2.5 times the cell size.
  if (bigCore) scale = std::min(scale, 0.7f);

  // The centre is added only after the emptiness check and the ring count, so it affects neither,
  // yet the core is drawn even when no step lists it.
  if (std::find(cells.begin(), cells.end(), CellTransform::Zero()) == cells.end()) cells.push_back(CellTransform::Zero());
  const SpriteIdentifier::SpriteSet& set =
      levelCompleted ? identifier.GetLevelSelectBlueMapElementSprites() : identifier.GetLevelSelectWhiteMapElementSprites();
  // The centre last, so the (possibly big) core is drawn over its neighbours.
  std::stable_partition(cells.begin(), cells.end(), [](const CellTransform& c) { return !(c == CellTransform::Zero()); });
  for (const CellTransform& cell : cells) {
    SpriteRenderInfo info;
    float factor = 1;
    if (cell == CellTransform::Zero()) {
      info.Sprite = identifier.GetCoreSprite(description.Core);
      factor = bigCore ? 2.5f : 1.0f;
    } else {
      // Entry j tells whether the neighbour in direction j of NeighboursShift is in the picture.
      // The centre is left out, so a cell beside the core has false on that side. The pattern
      // selects both the sprite and its rotation.
      std::array<bool, 6> pattern{};
      for (int j = 0; j < 6; ++j) {
        const CellTransform n = cell + CellTransform::NeighboursShift[static_cast<size_t>(j)];
        pattern[static_cast<size_t>(j)] =
            !(n == CellTransform::Zero()) && std::find(cells.begin(), cells.end(), n) != cells.end();
      }
      info = SpriteIdentifier::FindSpriteForCoreExtension(pattern, set);
    }
    const engine::Vector3 world = CellTransform::ToWorldCoordinates(cell.X, cell.Y, {});
    engine::GameObject* copy = engine::Instantiate(elementTemplate, {}, 0, parent);
    copy->name = "Cell " + cell.ToString();
    copy->SetActive(true);
    if (auto* rect = copy->GetComponent<engine::UiRect>()) {
      // The UI has no transform scale: the fit is folded into every cell's place and size.
      rect->anchor = {0.5f, 0.5f};
      rect->pivot = {0.5f, 0.5f};
      // With unit 96 and scale 0.5, a cell at world x 2 lies 96 canvas units right of the parent's
      // centre. The core's factor enlarges only its size, not the spacing.
      rect->offset = {world.x * unit * scale, world.y * unit * scale};
      rect->size = {s * factor * scale, s * factor * scale};
    }
    if (auto* image = copy->GetComponent<engine::UiImage>()) {
      image->sprite = info.Sprite;
      // The cells take no pointer hits, so they don't block the UI element they decorate.
      image->raycastTarget = false;
    }
    copy->transform().localRotation = static_cast<float>(info.RotationAngle);
  }
}

}  // namespace Assets::Scripts::LevelSelectScene
