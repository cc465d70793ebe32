// Text textures from SDL2_ttf, cached per (text, size, weight, wrap width, alignment) and drawn
// white so that one texture serves every colour and fade.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/ui.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace app {

class TextCache {
 public:
  // The regular and the bold face, as named among the bundled files (engine/bundled_files.h).
  static constexpr std::string_view FontNames[2] = {"fonts/DejaVuSans.ttf", "fonts/DejaVuSans-Bold.ttf"};
  // Cap height of DejaVu Sans as a share of the font size: turns "letter height" into a size.
  static constexpr float CapHeight = 0.73f;

  explicit TextCache(SDL_Renderer* renderer);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  struct Entry {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    long long lastUsed = 0;
  };
  // White text of `pixelSize`; wrapped at `wrapWidth` pixels when that is positive. Null when the
  // text is empty or no font could be opened.
  const Entry* Get(const std::string& text, int pixelSize, bool bold, int wrapWidth = 0,
                   engine::TextAlign align = engine::TextAlign::Center);
  // Forgets texts that have not been drawn for a while.
  void EndFrame();
  size_t size() const { return entries_.size(); }
  int created() const { return created_; }

 private:
  TTF_Font* Font(bool bold, int pixelSize);
  using Key = std::tuple<std::string, int, bool, int, int>;
  SDL_Renderer* renderer_;
  std::map<Key, Entry> entries_;
  std::string_view fontData_[2];  // the bundled bytes, or fontFile_'s
  std::vector<char> fontFile_[2];
  TTF_Font* fonts_[2] = {nullptr, nullptr};
  int fontSize_[2] = {0, 0};
  bool ownsTtf_ = false;
  bool lockable_ = false;  // the software renderer: textures are streaming, for our kernels to read
  bool warned_ = false;
  long long frame_ = 0;
  int created_ = 0;
};

}  // namespace app
