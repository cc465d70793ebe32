// The settings screen's script: shows and flips the sound, music, automatic-rotation and ring-mark
// switches.
#pragma once
#include "engine/object.h"
#include "engine/ui.h"

namespace Assets::Scripts::SettingsScene {

class SettingsLogic : public engine::Component {
 public:
  ENGINE_COMPONENT(SettingsLogic)
  // `ignoreClick` comes from the scene: when set, the first click on the rotation switch is
  // swallowed.
  explicit SettingsLogic(bool ignoreClick = false) : ignoreClick(ignoreClick) {}

  static constexpr const char* ClickSound = "AudioFX/ButtonClick2";
  static constexpr float ClickVolume = 0.3f;

  // Set in the scene.
  engine::UiImage* musicOnIcon = nullptr;
  engine::UiImage* soundOnIcon = nullptr;
  const engine::Sprite* musicOnSprite = nullptr;
  const engine::Sprite* musicOffSprite = nullptr;
  const engine::Sprite* soundOnSprite = nullptr;
  const engine::Sprite* soundOffSprite = nullptr;

  void Start() override { AdjustUI(); }
  void RemapReferences(const engine::ObjectMap& map) override;

  // Shows the on or off picture of each switch.
  void AdjustUI();
  void MusicClicked();
  void SoundClicked();
  void AutoRotationClicked();
  // Flips the ring marks and draws the pieces' pictures anew when the game has its art.
  void RingMarksClicked();
  // Registers the art with the stored ring-mark choice, when the game has art at all.
  static void ApplyRingMarks();
  void ToSplashScreen();

 private:
  // The click follows the switch's new value: silent when sounds are off.
  static void PlayClick();
  bool ignoreClick;
};

}  // namespace Assets::Scripts::SettingsScene
