// The piece factory of the game scene: the random falling shape of each turn (the first two of
// every run fixed), core extensions and single shape elements.
#pragma once
#include <string>
#include <vector>

#include "board/board_seams.h"
#include "board/element.h"
#include "engine/object.h"
#include "board/level_description.h"

class SuperToolBomb;

class Spawner : public engine::Component, public BoardPieceSource {
 public:
  ENGINE_COMPONENT(Spawner)

  // Scene references (templates).
  ElementContainer* m_coreExtension = nullptr;
  std::vector<ElementContainer*> m_shapeTemplates;
  SuperToolBomb* m_superToolBomb = nullptr;
  Element* m_shapeElementTemplate = nullptr;

  // A run nobody sees (the simulator's) leaves out what a falling piece shows and nothing in the
  // run reads: its appearance and its trail.
  bool m_piecesDressed = true;

  int counter = 0;
  int lastGeneratedShapeIndex = 0;
  std::vector<int> predefinedShapesIndexes{8, 6};

  // The next falling shape at cell (x, y); null (with an error line) when the scene has no
  // templates.
  ElementContainer* GenerateRandomShape(const Assets::Scripts::Level::LevelDescription& description, int x, int y);
  // How many shape templates may fall in the level.
  static int GetMaxIndexForSpawn(const Assets::Scripts::Level::LevelDescription& description);
  ElementContainer* GenerateExtension(int x, int y) override;
  // The bomb piece at (x, y); null (with an error line) when the scene has no bomb template.
  SuperToolBomb* GenerateSuperBomb(int x, int y);
  // A single shape element that carries (x, y) in its deltas, placed on that cell.
  Element* GenerateShapeElement(int x, int y) override;

  int LastGeneratedShapeIndex() const { return lastGeneratedShapeIndex; }
  std::string LastGeneratedShapeName() const;

 private:
  // Starts a new piece's appearance, or, undressed, takes it and the trail away.
  void Dress(ElementContainer& piece) const;
};
