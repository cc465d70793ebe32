// The level authoring band.
#include "scenes/authoring_band.h"

#include "play/level_authoring.h"
#include "scenes/ui_kit.h"

namespace scenes {

void BuildAuthoringBand(engine::GameObject* canvas) {
  namespace theme = ui_kit::theme;
  // Under the top bar and its progress marks, where the falling shapes would be: the mode makes none.
  engine::GameObject* band =
      ui_kit::MakePanel(canvas, AuthoringBandName, {{0.5f, 1}, {0, -430}, {1020, 190}}, theme::Panel.WithAlpha(0.9f), 24);
  ui_kit::MakeLabel(band, "Title", {{0.5f, 1}, {0, -45}, {980, 60}}, "Level authoring: click a cell to toggle it", 44,
                    theme::Accent, engine::TextAlign::Center, true);
  const std::string& file = AuthoringOutput().file;
  ui_kit::MakeLabel(band, "File", {{0.5f, 0}, {0, 55}, {980, 90}},
                    file.empty() ? std::string("No data folder: the lines are printed only")
                                 : "Lines are appended to\n" + file,
                    34, theme::Text);
}

}  // namespace scenes
