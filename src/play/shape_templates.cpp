// The scene's piece templates.
#include "play/shape_templates.h"

#include "board/element.h"
#include "engine/context.h"
#include "play/spawner.h"
#include "play/super_tools.h"
#include "presentation/animator.h"
#include "presentation/effects.h"
#include "presentation/element_plume.h"

namespace ShapeTemplates {

namespace {

// Builds the templates that Spawner generates its pieces from. Install creates a root object for
// each kind of piece, AddElement hangs the hexes under it at their cell offsets, and
// AddFallingLook adds the appearance and trail to those that fall. The results are stored in the
// spawner's fields, so Install has to run before the spawner is asked for a piece.
engine::GameObject* AddElement(engine::GameObject& parent, CellTransform at, Element::TypeEnum type,
                               const std::string& spritePath) {
  engine::GameObject* o = parent.CreateChild("Element " + at.ToString());
  auto* e = o->AddComponent<Element>();
  e->Xdelta = at.X;
  e->Ydelta = at.Y;
  e->ElementType = type;
  o->transform().localPosition = CellTransform::ToWorldCoordinates(at.X, at.Y, {});
  o->AddComponent<engine::SpriteRenderer>()->sprite = engine::Ctx().resources.LoadSprite(spritePath);
  return o;
}

}  // namespace

// Built on the first call and shared from then on. A position in the list is the shape's index in
// the spawner: 8 is Single and 6 is Arc, the two that open a run. Zigzag, at 9, is reached only
// where all ten may fall.
const std::vector<ShapeDefinition>& Definitions() {
  static const std::vector<ShapeDefinition> defs{
      {"StraightPair", {{0, 0}, {0, 1}}},
      {"RisingPair", {{0, 0}, {1, -1}}},
      {"FallingPair", {{0, 0}, {1, 0}}},
      {"StraightThree", {{0, -1}, {0, 0}, {0, 1}}},
      {"Triangle", {{0, 0}, {1, -1}, {1, 0}}},
      {"Corner", {{0, -1}, {0, 0}, {1, 0}}},
      {"Arc", {{0, 0}, {1, 0}, {-1, 1}}},
      {"Rhomb", {{0, 0}, {1, -1}, {1, 0}, {2, -1}}},
      {"Single", {{0, 0}}},
      {"Zigzag", {{-1, 0}, {0, 0}, {0, 1}, {1, 1}}},
  };
  return defs;
}

// What a falling piece brings besides its elements: its appearance and its trail.
static void AddFallingLook(engine::GameObject& root, ElementContainer& container) {
  root.AddComponent<ShapeAppearAnimation>();
  engine::GameObject* plume = root.CreateChild("Plume");
  plume->AddComponent<ElementPlume>();
  // The container keeps the pointer, as the trail is a child object and not one of its elements.
  container.plume = plume;
}

// Cells are offsets from the root, so a cell such as {-1, 1} lies beside the piece's own position.
ElementContainer* CreateShapeTemplate(engine::Scene& scene, const ShapeDefinition& definition) {
  engine::GameObject* root = scene.CreateTemplate(definition.name);
  auto* container = root->AddComponent<ElementContainer>();
  for (const auto& c : definition.cells) AddElement(*root, c, Element::TypeEnum::shape, "ShapeElements/simple0");
  AddFallingLook(*root, *container);
  return container;
}

void Install(engine::Scene& scene, Spawner& spawner) {
  // Keeps template i equal to definition i when run again; otherwise the old ones would stay at 0
  // to 9 and the new ones follow from 10.
  spawner.m_shapeTemplates.clear();
  for (const auto& d : Definitions()) spawner.m_shapeTemplates.push_back(CreateShapeTemplate(scene, d));

  engine::GameObject* ext = scene.CreateTemplate("CoreExtension");
  spawner.m_coreExtension = ext->AddComponent<ElementContainer>();
  // An extension gets no falling look, unlike the shapes and the bomb.
  AddElement(*ext, {0, 0}, Element::TypeEnum::extension, "MapElements/000000");

  // The bomb: one dark red piece that falls like a shape.
  engine::GameObject* bomb = scene.CreateTemplate("SuperToolBomb");
  spawner.m_superToolBomb = bomb->AddComponent<SuperToolBomb>();
  engine::GameObject* charge = AddElement(*bomb, {0, 0}, Element::TypeEnum::shape, "ShapeElements/hex_with_lump_0");
  charge->GetComponent<engine::SpriteRenderer>()->color = engine::Color::Hex(0xc0392b);
  charge->AddComponent<Animator>();
  AddFallingLook(*bomb, *spawner.m_superToolBomb);

  // A bare element without a container; its deltas are left alone here because
  // GenerateShapeElement sets them for each piece.
  engine::GameObject* single = scene.CreateTemplate("ShapeElement");
  auto* e = single->AddComponent<Element>();
  e->ElementType = Element::TypeEnum::shape;
  single->AddComponent<engine::SpriteRenderer>()->sprite = engine::Ctx().resources.LoadSprite("ShapeElements/simple0");
  spawner.m_shapeElementTemplate = e;
}

}  // namespace ShapeTemplates
