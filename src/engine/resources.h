// Resources by path: text resources (the level file), sprite sets by folder (named pictures in a
// fixed order), audio clips and animation clips. The front end fills it at start-up.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/sprite.h"

namespace engine {

struct AudioClip {
  std::string path;  // e.g. "AudioFX/ButtonClick2"
  float duration = 0;
  int sampleRate = 44100;
  std::vector<float> samples;  // mono, -1..1; empty when no sound is generated (headless)
  int id = -1;
};

class Resources {
 public:
  void AddText(const std::string& name, std::string text) { texts_[name] = std::move(text); }
  std::optional<std::string> LoadText(const std::string& name) const;

  // Registers a picture; re-adding a path replaces its art and keeps its id and order.
  const Sprite* AddSprite(Sprite sprite);
  // "Folder/name"; nullptr when absent.
  const Sprite* LoadSprite(const std::string& path) const;
  // Every picture of a folder, in the order they were added.
  std::vector<const Sprite*> LoadAll(const std::string& folder) const;
  const std::vector<std::unique_ptr<Sprite>>& AllSprites() const { return sprites_; }

  const AudioClip* AddClip(AudioClip clip);
  const AudioClip* LoadClip(const std::string& path) const;
  const std::vector<std::unique_ptr<AudioClip>>& AllClips() const { return clips_; }

  // Bumped whenever pictures change, so the front end knows to re-rasterise.
  int spriteGeneration = 0;

 private:
  std::map<std::string, std::string> texts_;
  std::vector<std::unique_ptr<Sprite>> sprites_;
  std::map<std::string, Sprite*> spriteByPath_;
  std::map<std::string, std::vector<Sprite*>> spritesByFolder_;
  std::vector<std::unique_ptr<AudioClip>> clips_;
  std::map<std::string, AudioClip*> clipByPath_;
};

}  // namespace engine
