// The piece factory.
#include "play/spawner.h"

#include "engine/context.h"
#include "play/super_tools.h"
#include "presentation/behaviour_extension.h"

// Makes the pieces of a run from the templates stored in its fields. A falling shape is chosen by
// index, from the fixed opening list or at random within the level's limit, then copied to its
// cell and passed through Dress, as the bomb is. Extensions and single elements skip Dress. A
// missing template gives an error line and null, so callers must check the result.
int Spawner::GetMaxIndexForSpawn(const Assets::Scripts::Level::LevelDescription& description) {
  const int id = description.LevelId;
  if (id < 4) return 4;
  // The range narrows as levels rise: level 4 draws from eight shapes, level 7 from five.
  if (id <= 7) return 12 - id;
  if (id <= 11) return 9;
  return 10;
}

ElementContainer* Spawner::GenerateRandomShape(const Assets::Scripts::Level::LevelDescription& description, int x,
                                               int y) {
  const int max = GetMaxIndexForSpawn(description);
  // Drawn even when a fixed shape replaces it, so each call advances the run's random sequence by
  // one. Skipping the draw would change the later shapes of a seed and break journal replay.
  int index = engine::Ctx().runRandom.Range(0, max);
  lastGeneratedShapeIndex = index;
  // The fixed shapes ignore the level's limit: level 1 draws from indexes 0 to 3 but still starts
  // with 8. The counter stops at the list's end.
  if (counter < static_cast<int>(predefinedShapesIndexes.size())) {
    index = predefinedShapesIndexes[static_cast<size_t>(counter)];
    ++counter;
    lastGeneratedShapeIndex = index;
  }
  if (index < 0 || index >= static_cast<int>(m_shapeTemplates.size()) || !m_shapeTemplates[static_cast<size_t>(index)]) {
    engine::Ctx().log.Error("Shape template " + std::to_string(index) + " is missing from the scene!");
    return nullptr;
  }
  ElementContainer* piece = BehaviourExtension::Generate(*gameObject(), *m_shapeTemplates[static_cast<size_t>(index)], x, y);
  if (piece) Dress(*piece);
  return piece;
}

void Spawner::Dress(ElementContainer& piece) const {
  if (m_piecesDressed) {
    // It is drawn in this frame: its appearance starts now, not on its first frame.
    piece.PlayOwnAnimation();
    return;
  }
  // Collected first, so that the component list is not changed while it is being walked.
  std::vector<engine::Component*> own;
  for (const auto& c : piece.gameObject()->components())
    if (engine::ComponentCast<ContainerAnimation>(c.get())) own.push_back(c.get());
  for (engine::Component* c : own) piece.gameObject()->RemoveComponent(c);
  piece.DestroyPlume();
}

std::string Spawner::LastGeneratedShapeName() const {
  const auto i = static_cast<size_t>(lastGeneratedShapeIndex);
  // The sign is tested first, as a negative index turns into a huge one in the cast above.
  if (lastGeneratedShapeIndex < 0 || i >= m_shapeTemplates.size() || !m_shapeTemplates[i]) return "";
  return m_shapeTemplates[i]->gameObject()->name;
}

ElementContainer* Spawner::GenerateExtension(int x, int y) {
  if (!m_coreExtension) {
    engine::Ctx().log.Error("Core extension template is missing from the scene!");
    return nullptr;
  }
  return BehaviourExtension::Generate(*gameObject(), *m_coreExtension, x, y);
}

SuperToolBomb* Spawner::GenerateSuperBomb(int x, int y) {
  if (!m_superToolBomb) {
    engine::Ctx().log.Error("Bomb template is missing from the scene!");
    return nullptr;
  }
  // The cast relies on the template's container being a SuperToolBomb.
  auto* bomb = static_cast<SuperToolBomb*>(BehaviourExtension::Generate(*gameObject(), *m_superToolBomb, x, y));
  if (bomb) Dress(*bomb);
  return bomb;
}

Element* Spawner::GenerateShapeElement(int x, int y) {
  if (!m_shapeElementTemplate) {
    engine::Ctx().log.Error("Shape element template is missing from the scene!");
    return nullptr;
  }
  // Written to the shared template before copying. It keeps the last values, so every call has to
  // set them all.
  m_shapeElementTemplate->Xdelta = x;
  m_shapeElementTemplate->Ydelta = y;
  m_shapeElementTemplate->ElementType = Element::TypeEnum::shape;
  return BehaviourExtension::Generate(*gameObject(), *m_shapeElementTemplate, x, y);
}
