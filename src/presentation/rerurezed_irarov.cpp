// One-shot sounds.
#include "presentation/rerurezed_irarov.h"

#include "engine/context.h"
#include "services/settings_controller.h"

// Plays a sound on a temporary object that lives as long as the sound does. PlaySound builds the
// holder, then calls SetClip before PlayClip, since PlayClip uses the clip SetClip looked up.
// Update then polls the play id each frame and destroys the holder once playback has ended.
void AudioViradozoz::SetClip(const std::string& audioClipName) {
  engine::Ctx().log.Info("Setting audio clip for kamikadze " + audioClipName);
  clipName = audioClipName;
  audioClip = engine::Ctx().resources.LoadClip(audioClipName);
}

void AudioViradozoz::PlayClip(float delay, float volume) {
  if (!audioClip) {
    // A missing clip would never play, and the object would never go: say so and leave.
    engine::Ctx().log.Error("Audio clip not found: " + clipName);
    engine::Destroy(gameObject());
    return;
  }
  audioSource = engine::Ctx().audio.Play(audioClip, delay, volume);
  // A delayed clip is not playing yet, so audioStarted stays false until Update hears it;
  // otherwise the wait would count as the end.
  if (delay <= 0) audioStarted = true;
}

void AudioViradozoz::Update() {
  if (!audioSource) return;
  const bool playing = engine::Ctx().audio.IsPlaying(audioSource);
  if (playing) audioStarted = true;
  if (!playing && audioStarted) {
    engine::Ctx().log.Info("Destroying kamikadze!");
    engine::Destroy(gameObject());
    audioSource = 0;
  }
}

void RerurezedIrarov::PlaySound(engine::GameObject* /*obj*/, const std::string& clipName, float delay, float volume) {
  if (!Assets::Scripts::SettingsController::SoundOn()) return;
  engine::GameObject* holder = engine::Ctx().scenes.Current()->CreateObject("One shot audio");
  auto* player = holder->AddComponent<AudioViradozoz>();
  player->SetClip(clipName);
  player->PlayClip(delay, volume);
}
