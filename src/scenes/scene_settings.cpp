// The settings screen: one row per switch (sound, music, automatic rotation, ring marks, reduced
// motion, larger text, vibration) and a back button.
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"
#include "services/settings_controller.h"
#include "presentation/settings_logic.h"

using namespace ui_kit;

using Assets::Scripts::SettingsController;
using Assets::Scripts::SettingsScene::SettingsLogic;

namespace {
// Rows nearly as wide as the frame, so that the longest name ("Colour marks", wider still with
// larger text) shows whole at the size every name has, with room before the switch's "OFF".
constexpr float RowWidth = 1000, RowHeight = 140, RowGap = 20, Inset = 24;
constexpr float IconSize = 100, ToggleWidth = 300, LabelSize = 56;
constexpr int Rows = 7;

// A row: icon, name, switch. Returns the icon. With `dimWhenOff` the switch dims the icon while it
// is off (sound and music have pictures of their own for off).
engine::UiImage* MakeRow(engine::GameObject* list, int index, const std::string& name, const std::string& caption,
                         const engine::Sprite* icon, std::function<bool()> isOn, std::function<void()> onToggle,
                         bool dimWhenOff = true) {
  const float y = -index * (RowHeight + RowGap);
  engine::GameObject* row = MakePanel(list, name + "Row", {.anchor = {0.5f, 1}, .offset = {0, y}, .size = {RowWidth, RowHeight}, .pivot = {0.5f, 1}});
  engine::UiImage* image = MakeIcon(row, "Icon", {.anchor = {0, 0.5f}, .offset = {Inset, 0}, .size = {IconSize, IconSize}, .pivot = {0, 0.5f}}, icon);
  const float labelX = Inset + IconSize + Inset;
  MakeLabel(row, "Label", {.anchor = {0, 0.5f}, .offset = {labelX, 0}, .size = {RowWidth - labelX - 2 * Inset - ToggleWidth, 100}, .pivot = {0, 0.5f}},
            caption, LabelSize, theme::Text, engine::TextAlign::Left, true);
  Toggle toggle = MakeToggle(row, "Toggle", {.anchor = {1, 0.5f}, .offset = {-Inset, 0}, .size = {ToggleWidth, 130}, .pivot = {1, 0.5f}},
                             std::move(isOn), std::move(onToggle));
  if (dimWhenOff) {
    toggle.view->icon = image->gameObject();
    toggle.view->Refresh();
  }
  return image;
}
}  // namespace

void BuildSettingsScreen(engine::Scene& scene) {
  MakeCamera(scene);
  engine::GameObject* frame = MakeCanvas(scene);

  // The toggles click straight through, so no click needs swallowing.
  auto* logic = scene.CreateObject("SettingsLogic")->AddComponent<SettingsLogic>(false);
  logic->musicOnSprite = Icon("MusicOn");
  logic->musicOffSprite = Icon("MusicOff");
  logic->soundOnSprite = Icon("SoundOn");
  logic->soundOffSprite = Icon("SoundOff");

  MakeLabel(frame, "Title", {.anchor = {0.5f, 1}, .offset = {0, -260}, .size = {1000, 160}}, "Settings",
            theme::HeadingSize, theme::Text, engine::TextAlign::Center, true);

  engine::GameObject* list = MakeRect(frame, "Switches", {.anchor = {0.5f, 1}, .offset = {0, -400}, .size = {RowWidth, Rows * RowHeight + (Rows - 1) * RowGap}, .pivot = {0.5f, 1}});
  logic->soundOnIcon = MakeRow(list, 0, "Sound", "Sound", logic->soundOnSprite, SettingsController::SoundOn,
                               [logic] { logic->SoundClicked(); }, false);
  logic->musicOnIcon = MakeRow(list, 1, "Music", "Music", logic->musicOnSprite, SettingsController::MusicOn,
                               [logic] { logic->MusicClicked(); }, false);
  logic->AdjustUI();  // the first frame drawn already shows the stored state
  MakeRow(list, 2, "AutoRotation", "Auto-turn", Icon("Rotate"), SettingsController::AutoRotation,
          [logic] { logic->AutoRotationClicked(); });
  MakeRow(list, 3, "RingMarks", "Colour marks", Icon("RingMarks"), SettingsController::RingMarks,
          [logic] { logic->RingMarksClicked(); });
  MakeRow(list, 4, "ReducedMotion", "Calm motion", Icon("Calm"), SettingsController::ReducedMotion,
          [logic] { logic->ReducedMotionClicked(); });
  MakeRow(list, 5, "LargeText", "Larger text", Icon("LargeText"), SettingsController::LargeText,
          [logic] { logic->LargeTextClicked(); });
  MakeRow(list, 6, "Haptics", "Vibration", Icon("Vibrate"), SettingsController::Haptics,
          [logic] { logic->HapticsClicked(); });

  MakeButton(frame, "BackButton", {.anchor = {0.5f, 0}, .offset = {0, 260}, .size = {560, 160}}, "BACK",
             [logic] { logic->ToSplashScreen(); }, ButtonStyle::Secondary);
}
