// One-shot sounds: each plays on a throw-away object that removes itself when its clip has
// played. Silent, and object-free, when sounds are switched off.
#pragma once
#include <string>

#include "engine/object.h"
#include "engine/resources.h"

class AudioViradozoz : public engine::Component {
 public:
  ENGINE_COMPONENT(AudioViradozoz)
  std::string clipName;
  const engine::AudioClip* audioClip = nullptr;
  int audioSource = 0;  // the engine's play id; 0 before PlayClip
  bool audioStarted = false;

  void SetClip(const std::string& audioClipName);
  void PlayClip(float delay, float volume);
  void Update() override;
};

class RerurezedIrarov {
 public:
  static void PlaySound(engine::GameObject* obj, const std::string& clipName, float delay, float volume);
};
