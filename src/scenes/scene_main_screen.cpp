// The main (title) screen: the logo and title, a big play button, settings and the version.
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"
#include "play/build_info.h"
#include "services/logic_holder.h"

using namespace ui_kit;

namespace {
// Faint hexes behind everything, placed by hand so the screen looks the same every time.
void Decorate(engine::GameObject* frame) {
  struct Spot {
    float x, y, size;
  };
  // Offsets and side lengths are in the units of the 1080 by 1920 layer.
  const Spot spots[] = {{-420, 760, 360}, {430, 520, 300}, {-380, -520, 260}, {400, -760, 420}, {60, 900, 180}};
  engine::GameObject* layer = MakeRect(frame, "Decor", {.size = {1080, 1920}});
  int i = 0;
  for (const Spot& s : spots) MakeIcon(layer, "Hex" + std::to_string(i++), {.offset = {s.x, s.y}, .size = {s.size, s.size}}, Icon("Hex"));
}
}  // namespace

// Puts everything under Canvas/Frame. The object names matter beyond this function: the screen
// tests find Title, Logo, Version and the two buttons by path.
void BuildMainScreen(engine::Scene& scene) {
  MakeCamera(scene);
  engine::GameObject* frame = MakeCanvas(scene);
  // Comes before the other widgets because later siblings are drawn over earlier ones.
  Decorate(frame);

  // Both button handlers capture this raw pointer, so the LogicHolder object must live as long as
  // the buttons do; they all belong to this scene.
  auto* logic = scene.CreateObject("LogicHolder")->AddComponent<LogicHolder>();

  MakeIcon(frame, "Logo", {.anchor = {0.5f, 1}, .offset = {0, -440}, .size = {440, 440}}, Icon("Logo"));
  MakeLabel(frame, "Title", {.anchor = {0.5f, 1}, .offset = {0, -800}, .size = {1000, 200}}, "corefall",
            theme::TitleSize, theme::Accent, engine::TextAlign::Center, true);
  MakeLabel(frame, "Tagline", {.anchor = {0.5f, 1}, .offset = {0, -920}, .size = {1000, 70}},
            "turn the board, fill the rings", theme::SmallSize, theme::TextDim);

  MakeButton(frame, "PlayButton", {.offset = {0, -220}, .size = {660, 220}}, "PLAY", [logic] { logic->ChooseLevel(); });
  MakeButton(frame, "SettingsButton", {.offset = {0, -480}, .size = {660, 150}}, "SETTINGS",
             [logic] { logic->Settings(); }, ButtonStyle::Secondary);

  // Anchored to the bottom edge of the frame, while the logo and titles hang from the top.
  MakeLabel(frame, "Version", {.anchor = {0.5f, 0}, .offset = {0, 80}, .size = {800, 60}},
            "version " + corefall::GameVersion(), theme::SmallSize, theme::TextDim);
}
