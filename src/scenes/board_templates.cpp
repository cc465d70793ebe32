// The board's scene content.
#include "scenes/board_templates.h"

#include "engine/context.h"
#include "play/shape_templates.h"

namespace BoardTemplates {

namespace {
// The renderer starts without a picture, so a template shows nothing until one is set.
engine::GameObject* HexTemplate(engine::Scene& scene, const char* name) {
  engine::GameObject* o = scene.CreateTemplate(name);
  o->AddComponent<engine::SpriteRenderer>();  // the skin's picture is set per level
  return o;
}
}  // namespace

// Replaces whichever main camera the scene had.
engine::Camera* CreateCamera(engine::Scene& scene, float orthographicSize) {
  engine::GameObject* o = scene.CreateObject("Main Camera");
  auto* cam = o->AddComponent<engine::Camera>();
  cam->orthographicSize = orthographicSize;
  scene.mainCamera = cam;
  return cam;
}

BoardParts CreateBoard(engine::Scene& scene, engine::Camera* camera, engine::Vector3 position) {
  BoardParts parts;
  // A camera passed in is used as it is and isn't made the scene's main camera; only one created
  // here is.
  parts.camera = camera ? camera : CreateCamera(scene);

  parts.object = scene.CreateObject("Board");
  parts.object->transform().localPosition = position;
  parts.board = parts.object->AddComponent<Board>();
  parts.spawner = parts.object->AddComponent<Spawner>();
  parts.sprites = parts.object->AddComponent<Assets::Scripts::SpriteIdentifier>();
  // Must run before the board is wired, because m_shapeChildTemplate below is read through the
  // spawner's m_shapeElementTemplate.
  ShapeTemplates::Install(scene, *parts.spawner);

  Board& b = *parts.board;
  b.m_cellTemplate = HexTemplate(scene, "Cell");
  b.m_outOfGameCellTemplate = HexTemplate(scene, "OutOfZoneCell");
  engine::GameObject* core = HexTemplate(scene, "Core");
  // Of the three hex templates only the core gets an Element here, typed as core so that board
  // code can tell it from shapes and extensions.
  core->AddComponent<Element>()->ElementType = Element::TypeEnum::core;
  b.m_coreCellTemplate = core;
  b.m_shapeChildTemplate = parts.spawner->m_shapeElementTemplate->gameObject();
  b.m_spawner = parts.spawner;
  b.m_pictures = parts.sprites;
  b.m_camera = parts.camera;

  // The playing field lies behind the background hexes.
  engine::GameObject* field = parts.object->CreateChild("Game Field");
  // Relative to the board object, so the field follows the board's position and stays 2 units from
  // it in z.
  field->transform().localPosition = {0, 0, 2};
  b.m_gameFieldRenderer = field->AddComponent<engine::SpriteRenderer>();
  return parts;
}

}  // namespace BoardTemplates
