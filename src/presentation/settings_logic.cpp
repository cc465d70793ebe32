// The settings screen: switches flipped in the store, reported to analytics, shown by picture.
#include "presentation/settings_logic.h"

#include "engine/context.h"
#include "presentation/art_catalog.h"
#include "services/scene_navigator.h"
#include "services/analytics_manager.h"
#include "services/settings_controller.h"

namespace Assets::Scripts::SettingsScene {

// Connects the settings screen's buttons to the stored settings. A click handler reads the current
// value, stores its opposite, and then refreshes whatever depends on it: icons, piece art or the
// click sound. Those refreshers read the store rather than take the new value as an argument, so
// storing must come first.
void SettingsLogic::RemapReferences(const engine::ObjectMap& map) {
  for (engine::UiImage** icon : {&musicOnIcon, &soundOnIcon}) {
    if (!*icon) continue;
    // An icon whose object is not in the map keeps its pointer.
    if (auto it = map.find((*icon)->gameObject()); it != map.end()) *icon = it->second->GetComponent<engine::UiImage>();
  }
}

void SettingsLogic::AdjustUI() {
  // A missing icon is skipped, so a scene may leave either one unset.
  if (musicOnIcon) musicOnIcon->sprite = SettingsController::MusicOn() ? musicOnSprite : musicOffSprite;
  if (soundOnIcon) soundOnIcon->sprite = SettingsController::SoundOn() ? soundOnSprite : soundOffSprite;
}

void SettingsLogic::MusicClicked() {
  const bool on = !SettingsController::MusicOn();
  SettingsController::SetMusicOn(on);
  AnalyticsManager::SetUserPropertyBool(AnalyticsManager::UserProperties::Music, on);
  PlayClick();
  AdjustUI();
}

void SettingsLogic::SoundClicked() {
  const bool on = !SettingsController::SoundOn();
  // Stored before PlayClick, which checks this same setting: switching on is heard, switching off
  // is not.
  SettingsController::SetSoundOn(on);
  AnalyticsManager::SetUserPropertyBool(AnalyticsManager::UserProperties::Sound, on);
  PlayClick();
  AdjustUI();
}

void SettingsLogic::AutoRotationClicked() {
  if (ignoreClick) {
    // Cleared on use, so the next click flips the setting normally.
    ignoreClick = false;
    return;
  }
  SettingsController::SetAutoRotation(!SettingsController::AutoRotation());
  AdjustUI();
}

void SettingsLogic::RingMarksClicked() {
  const bool on = !SettingsController::RingMarks();
  SettingsController::SetRingMarks(on);
  ApplyRingMarks();
  PlayClick();
}

void SettingsLogic::ApplyRingMarks() {
  // Only a game that draws the art has it registered; headless runs go by picture names alone.
  engine::Resources& resources = engine::Ctx().resources;
  // One piece picture stands for the whole set: if it is absent or has no art, only the stored
  // choice changes.
  const engine::Sprite* piece = resources.LoadSprite("ShapeElements/simple0");
  if (piece && piece->art) art::RegisterArt(resources, {.ringMarks = SettingsController::RingMarks()});
}

void SettingsLogic::ToSplashScreen() { SceneNavigator::ToMainScreen(); }

void SettingsLogic::PlayClick() {
  if (!SettingsController::SoundOn()) return;
  auto& c = engine::Ctx();
  c.audio.Play(c.resources.LoadClip(ClickSound), 0, ClickVolume);
}

}  // namespace Assets::Scripts::SettingsScene
