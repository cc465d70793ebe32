// The resource registry.
#include "engine/resources.h"

namespace engine {

// Keeps texts, sprites and clips under string keys and hands out raw pointers to the last two.
// Each sprite and clip sits in its own heap block, so its address holds while the vectors grow and
// the maps can point straight at it. Adding a known path assigns over the stored object, so
// pointers given out earlier show the new content.
std::optional<std::string> Resources::LoadText(const std::string& name) const {
  auto it = texts_.find(name);
  if (it == texts_.end()) return std::nullopt;
  return it->second;
}

const Sprite* Resources::AddSprite(Sprite sprite) {
  // Copied first, because the sprite is moved from before the path is used as a key.
  const std::string path = sprite.Path();
  if (auto it = spriteByPath_.find(path); it != spriteByPath_.end()) {
    sprite.id = it->second->id;
    *it->second = std::move(sprite);
    ++spriteGeneration;
    return it->second;
  }
  // The id equals the index: with three sprites stored, the next gets 3.
  sprite.id = static_cast<int>(sprites_.size());
  sprites_.push_back(std::make_unique<Sprite>(std::move(sprite)));
  Sprite* raw = sprites_.back().get();
  spriteByPath_[path] = raw;
  spritesByFolder_[raw->folder].push_back(raw);
  ++spriteGeneration;
  return raw;
}

const Sprite* Resources::LoadSprite(const std::string& path) const {
  auto it = spriteByPath_.find(path);
  return it == spriteByPath_.end() ? nullptr : it->second;
}

std::vector<const Sprite*> Resources::LoadAll(const std::string& folder) const {
  auto it = spritesByFolder_.find(folder);
  if (it == spritesByFolder_.end()) return {};
  return {it->second.begin(), it->second.end()};
}

const AudioClip* Resources::AddClip(AudioClip clip) {
  if (auto it = clipByPath_.find(clip.path); it != clipByPath_.end()) {
    clip.id = it->second->id;
    *it->second = std::move(clip);
    return it->second;
  }
  clip.id = static_cast<int>(clips_.size());
  clips_.push_back(std::make_unique<AudioClip>(std::move(clip)));
  clipByPath_[clips_.back()->path] = clips_.back().get();
  return clips_.back().get();
}

const AudioClip* Resources::LoadClip(const std::string& path) const {
  auto it = clipByPath_.find(path);
  return it == clipByPath_.end() ? nullptr : it->second;
}

}  // namespace engine
