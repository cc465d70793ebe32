// The level authoring mode's output and its coordinate labels.
#include "play/level_authoring.h"

#include "board/board.h"
#include "engine/context.h"
#include "engine/ui.h"

LevelAuthoringOutput& AuthoringOutput() { return engine::Ctx().State<LevelAuthoringOutput>(); }

engine::GameObject* AddCoordinateLabels(Board& board) {
  engine::GameObject* labels = board.gameObject()->CreateChild(CoordinateLabelsName);
  const engine::Vector3 zero = board.transform().position();
  for (const auto& [coord, cell] : board.Cells()) {
    if (coord.GetCircleRadius() > board.GameZoneSize()) continue;
    const engine::Vector3 p = coord.ToWorldCoordinates(zero);
    const std::string text = std::to_string(coord.X) + "," + std::to_string(coord.Y);
    engine::GameObject* o = labels->CreateChild(coord.ToString());
    o->transform().SetPosition({p.x, p.y, p.z - 8});
    // Light letters over a dark shadow read on the green cells and on the pale extensions alike.
    auto* shadow = o->CreateChild("Shadow")->AddComponent<engine::WorldText>();
    shadow->transform().SetPosition({p.x + 0.018f, p.y - 0.018f, p.z - 7.9f});
    shadow->text = text;
    shadow->size = 0.2f;
    shadow->color = engine::Color::Hex(0x050b14, 0.85f);
    shadow->sortingOrder = 39;
    auto* label = o->AddComponent<engine::WorldText>();
    label->text = text;
    label->size = 0.2f;
    label->color = engine::Color::Hex(0xfff3b0);
    label->sortingOrder = 40;
  }
  return labels;
}
