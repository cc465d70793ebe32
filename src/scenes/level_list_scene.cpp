// The level choice screen.
#include "scenes/level_list_scene.h"

#include <string>

#include "levels/level_provider.h"
#include "play/game_progress_info.h"
#include "presentation/scene_navigator.h"
#include "scenes/ui_kit.h"

namespace scenes {

namespace {

using Assets::Scripts::Level::LevelDescription;
using Assets::Scripts::Level::LevelPlayResults;
using Assets::Scripts::Level::LevelProvider;
using ui_kit::ButtonStyle;
namespace theme = ui_kit::theme;

// Goes through the stored results one by one; null means the level has none yet. The pointer leads
// into the provider's list, so use it at once and don't keep it.
const LevelPlayResults* ResultOf(int levelId) {
  for (const auto& r : LevelProvider::CompletedLevelsResults())
    if (r.LevelId == levelId) return &r;
  return nullptr;
}

void Tile(engine::GameObject* parent, const LevelDescription& level, engine::Vector2 at, const std::string& caption) {
  const int id = level.LevelId;
  const LevelPlayResults* result = ResultOf(id);
  const bool done = result && result->Completed;
  // The callback runs long after this call, so it holds the id itself and no reference to the
  // level.
  auto b = ui_kit::MakeButton(parent, "Level " + std::to_string(id), {{0.5f, 1}, at, {170, 170}}, caption,
                              [id] {
                                LevelProvider::SetActiveLevel(id);
                                SceneNavigator::ToGame();
                              },
                              done ? ButtonStyle::Primary : ButtonStyle::Secondary);
  // A result alone earns no stars: a run that was not completed leaves the tile secondary and
  // without a star row.
  if (done) {
    const int stars = GameProgressInfo::Stars(true, result->PointsCollected, level.GoldStarsInfo);
    std::string text;
    for (int i = 0; i < 3; ++i) text += i < stars ? "\u2605" : "\u2606";
    ui_kit::MakeLabel(b.object, "Stars", {{0.5f, 0}, {0, 28}, {170, 40}}, text, 34, theme::Core);
  }
}

}  // namespace

void BuildLevelListScene(engine::Scene& scene) {
  ui_kit::MakeCamera(scene);
  engine::GameObject* frame = ui_kit::MakeCanvas(scene);
  ui_kit::MakeLabel(frame, "Title", {{0.5f, 1}, {0, -150}, {1000, 140}}, "Levels", theme::HeadingSize, theme::Text,
                    engine::TextAlign::Center, true);
  engine::GameObject* grid = ui_kit::MakeRect(frame, "Grid", {{0.5f, 1}, {0, -300}, {1000, 1400}, {0.5f, 1}});
  const int columns = 5;
  int i = 0;
  for (const auto& level : LevelProvider::SimpleLevels()) {
    // Columns are centred on the grid: with five, column 0 lies at (0 - 2) * 195 = -390 and column
    // 4 at 390.
    const float x = (i % columns - (columns - 1) / 2.0f) * 195;
    const float y = -100 - (i / columns) * 195.0f;
    Tile(grid, *level, {x, y}, level->LevelId == 0 ? "T" : std::to_string(level->LevelId));
    ++i;
  }
  // Rows are rounded up, so a part-filled last row still pushes the endless levels down: 12 levels
  // give (12 + 4) / 5 = 3 rows and rowY = -100 - 585 - 60 = -745.
  const float rowY = -100 - ((i + columns - 1) / columns) * 195.0f - 60;
  ui_kit::MakeLabel(grid, "Endless", {{0.5f, 1}, {0, rowY + 40}, {1000, 70}}, "Endless", theme::BodySize, theme::TextDim);
  int k = 0;
  for (const auto& level : LevelProvider::InfinityLevels()) {
    // The half step centres a pair of tiles, at -97.5 and 97.5.
    Tile(grid, *level, {(k - 0.5f) * 195.0f, rowY - 80}, "\u221E" + std::to_string(k + 1));
    ++k;
  }
  ui_kit::MakeButton(frame, "Back", {{0.5f, 0}, {0, 140}, {420, 140}}, "Back", [] { SceneNavigator::ToMainScreen(); },
                     ButtonStyle::Secondary);
}

}  // namespace scenes
