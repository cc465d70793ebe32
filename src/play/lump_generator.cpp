// Lump placement and replacement.
#include "play/lump_generator.h"

#include <algorithm>
#include <cmath>

#include "board/board.h"
#include "engine/context.h"
#include "engine/scene.h"
#include "presentation/behaviour_extension.h"
#include "presentation/sprite_identifier.h"

// Counts landed shapes and, on every second one, swaps the board's lumps for new ones.
// RecreateLumps removes the old lumps at their turned positions, picks a ring and a number,
// spreads that many cells over the ring's free ones and has CreateLump fill each. _lumps and
// _lastLumpUpdateBoardAngle belong together: the cells are valid only at that angle.
void LumpGenerator::OnShapeLanded() {
  _shapesSinceLastLumpUpdate += 1;
  if (_shapesSinceLastLumpUpdate >= SHAPES_TO_LAND_TO_UPDATE_LUMPS) {
    RecreateLumps();
    _shapesSinceLastLumpUpdate = 0;
  }
}

int LumpGenerator::NormalizedBoardAngle() const {
  int n = m_board->GetNormalizedAngle();
  if (n < 0) n += 360;
  return n;
}

void LumpGenerator::RecreateLumps() {
  if (!m_board) return;
  const int n = NormalizedBoardAngle();
  // The board has turned its contents, lumps included, since they were placed.
  const int d = n - _lastLumpUpdateBoardAngle;
  // A lump placed at angle 60 is looked for 120 degrees on when the board stands at 180. The type
  // check spares whatever else now occupies the cell.
  for (const CellTransform& c : _lumps) {
    const CellTransform now = c.GetRotated(d);
    if (m_board->IsOccupiedByElementOfType(now, {Element::TypeEnum::lump})) m_board->DestroyElement(now);
  }
  _lumps.clear();
  _lastLumpUpdateBoardAngle = n;

  int r = IdentifyRadiusToAddLump();
  const int h = IdentifyNumberOfLumps(r);
  const int zone = m_board->GameZoneSize();
  std::vector<CellTransform> free;
  // Moves outward until a ring has at least two free cells per lump, so 3 lumps need 6. Reaching
  // the zone's edge leaves the board without lumps until the next update.
  do {
    if (r >= zone) return;
    free.clear();
    for (const CellTransform& c : CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(r))
      if (!m_board->GetCellElement(c)) free.push_back(c);
    r += 1;
  } while (static_cast<int>(free.size()) < 2 * h);
  if (h <= 0) return;

  const float size = static_cast<float>(free.size());
  // With 14 free cells and 4 lumps the step is 3.5; a start of 2 picks indices 2, 5, 9 and 12. The
  // step is at least 2, so no cell is picked twice.
  const float step = size / static_cast<float>(h);
  const int span = static_cast<int>(std::floor(step));
  const int start = span > 0 ? engine::Ctx().runRandom.Range(0, span) : 0;
  float p = static_cast<float>(start);
  for (int i = 0; i < h; ++i) {
    const size_t index = std::min(static_cast<size_t>(p), free.size() - 1);
    _lumps.push_back(free[index]);
    p += step;
    if (p > size) p -= size;
  }
  for (const CellTransform& c : _lumps) CreateLump(c);
}

int LumpGenerator::IdentifyRadiusToAddLump() {
  int radius = 0;
  for (const auto& [cell, slot] : m_board->GetElementsOfType(Element::TypeEnum::extension))
    radius = std::max(radius, cell.GetCircleRadius());
  // One ring beyond the farthest extension, but not below 4: extensions out to 2 give 4, out to 5
  // give 6.
  return std::max(radius + 1, MINIMUM_RADIUS_TO_ADD_LUMP);
}

int LumpGenerator::IdentifyNumberOfLumps(int /*radius*/) {
  const auto& level = m_board->activeLevel();
  if (!level || level->LevelId <= 3) return 0;
  // The upper bound is exclusive, giving 2 to 4 lumps.
  return engine::Ctx().runRandom.Range(2, 5);
}

void LumpGenerator::CreateLump(CellTransform transform) {
  if (!m_lumpAsset) {
    engine::Ctx().log.Error("Lump template is missing from the scene!");
    return;
  }
  ElementContainer* lump = BehaviourExtension::Generate(*gameObject(), *m_lumpAsset, transform.X, transform.Y);
  m_board->SaveToBoard(*lump, false);
  engine::Destroy(lump->gameObject());  // its element now lies in the board
  // The picture is chosen after saving, because the choice and the lookup both read the board's
  // cell.
  if (auto* sprites = m_board->pictures())
    if (auto info = sprites->FindAppropriateSpriteForElement(*m_board, transform))
      if (Element* e = m_board->GetCellElement(transform))
        if (auto* r = e->gameObject()->GetComponent<engine::SpriteRenderer>()) r->sprite = info->Sprite;
}

ElementContainer* LumpGenerator::CreateLumpTemplate(engine::Scene& scene) {
  engine::GameObject* root = scene.CreateTemplate("Lump");
  auto* container = root->AddComponent<ElementContainer>();
  engine::GameObject* child = root->CreateChild("Lump Element");
  auto* e = child->AddComponent<Element>();
  e->ElementType = Element::TypeEnum::lump;
  e->SetLumpMarkInTemplate();
  child->AddComponent<engine::SpriteRenderer>()->sprite = engine::Ctx().resources.LoadSprite("ShapeElements/hex_with_lump_0");
  return container;
}
