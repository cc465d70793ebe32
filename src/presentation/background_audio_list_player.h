// The background music player: plays its tracks one after the other from a random start, pauses
// when music is switched off, and lives across scene changes; a second player in a later scene
// removes itself.
#pragma once
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/resources.h"
#include "engine/scene.h"

class BackgroundAudioListPlayer : public engine::Component {
 public:
  ENGINE_COMPONENT(BackgroundAudioListPlayer)
  static constexpr float MusicVolume = 0.02f;

  std::vector<std::string> clipNames;  // tracks, as clip names under the audio folder
  bool audioSource = false;            // the engine's music source, once this player has used it
  std::string clipName;
  const engine::AudioClip* audioClip = nullptr;
  int lastIndex = 0;

  // The one player alive, or null.
  static BackgroundAudioListPlayer* Instance();
  // While the app is in the background the player holds its track paused and starts nothing.
  static void SetSuspended(bool suspended);
  static bool Suspended();

  bool IsPlaying() const;
  void SetClip(const std::string& audioClipName);
  void PlayAudio(float volume);
  void PauseAudio();

  // Keeps the object across scene changes; call once it has its place in the scene.
  void Awake();
  // A player on a new root object of `scene`, kept across scene changes.
  static BackgroundAudioListPlayer* Create(engine::Scene& scene, std::vector<std::string> tracks);
  void Start() override;
  void Update() override;
};
