// Cached text textures.
#include "app/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <fstream>

#include "engine/bundled_files.h"
#include "engine/context.h"

namespace app {

namespace {
// Turns strings into white textures and keeps them for reuse. Get looks a text up by its key and
// stamps it with the current frame; on a miss it gets the font at the right size, renders a
// surface and uploads it. EndFrame advances the frame counter and drops entries whose stamp is too
// old, so it must run once a frame for ages to mean anything. Font bytes are found in the
// constructor, but each face is opened only when first needed.
constexpr long long KeepFrames = 300;  // a text not drawn for this long is dropped
constexpr size_t MaxEntries = 600;
}  // namespace

TextCache::TextCache(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_RendererInfo info;
  lockable_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  // SDL_ttf may already be running for someone else; only a start made here is undone in the
  // destructor.
  if (!TTF_WasInit()) {
    if (TTF_Init() != 0) {
      engine::Ctx().log.Error(std::string("Text rendering is off: ") + TTF_GetError());
      return;
    }
    ownsTtf_ = true;
  }
  for (int i = 0; i < 2; ++i) {
    fontData_[i] = engine::BundledFile(FontNames[i]);
#ifdef __EMSCRIPTEN__
    // The page's fonts sit in its embedded file system, at the system's paths (cmake/web.cmake).
    if (fontData_[i].empty()) {
      // substr(6) cuts "fonts/" off the bundled name: "fonts/DejaVuSans.ttf" becomes
      // "DejaVuSans.ttf".
      const std::string path = "/usr/share/fonts/truetype/dejavu/" + std::string(FontNames[i].substr(6));
      // One read of the whole file: copied character by character it costs the page's start
      // several milliseconds.
      std::ifstream in(path, std::ios::binary | std::ios::ate);
      // The stream was opened at its end, so its position is the file's size; -1 marks a file that
      // did not open.
      const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
      if (size > 0) {
        fontFile_[i].resize(static_cast<size_t>(size));
        in.seekg(0);
        // A partial read is thrown away, leaving the face empty so that Font() falls back or
        // reports it.
        if (!in.read(fontFile_[i].data(), size)) fontFile_[i].clear();
      }
      fontData_[i] = std::string_view(fontFile_[i].data(), fontFile_[i].size());
    }
#endif
  }
}

TextCache::~TextCache() {
  for (auto& [key, e] : entries_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  // Fonts have to be closed while SDL_ttf is still running, hence before TTF_Quit.
  for (TTF_Font* f : fonts_)
    if (f) TTF_CloseFont(f);
  if (ownsTtf_) TTF_Quit();
}

TTF_Font* TextCache::Font(bool bold, int pixelSize) {
  const int i = bold ? 1 : 0;
  if (!fonts_[i]) {
    // The bold face falls back to the regular one.
    const std::string_view data = !fontData_[i].empty() ? fontData_[i] : fontData_[0];
    if (data.empty() || !TTF_WasInit()) {
      // One flag covers both faces and both kinds of failure, so a missing font logs once, not at
      // each text drawn.
      if (!warned_) engine::Ctx().log.Error("Font not found: " + std::string(FontNames[0]));
      warned_ = true;
      return nullptr;
    }
    // SDL reads the font from this memory without copying it, so the bytes must outlive the font.
    // The 1 hands the stream to SDL_ttf to close.
    fonts_[i] = TTF_OpenFontRW(SDL_RWFromConstMem(data.data(), static_cast<int>(data.size())), 1, pixelSize);
    if (!fonts_[i]) {
      if (!warned_) engine::Ctx().log.Error(std::string("Font could not be opened: ") + TTF_GetError());
      warned_ = true;
      return nullptr;
    }
    fontSize_[i] = pixelSize;
  }
  // Each face has one font object, resized on demand; a caller must use it before asking for
  // another size.
  if (fontSize_[i] != pixelSize) {
    TTF_SetFontSize(fonts_[i], pixelSize);
    fontSize_[i] = pixelSize;
  }
  return fonts_[i];
}

const TextCache::Entry* TextCache::Get(const std::string& text, int pixelSize, bool bold, int wrapWidth,
                                       engine::TextAlign align) {
  if (text.empty() || !renderer_) return nullptr;
  // Clamped before the key is built, so sizes 1 and 4 share an entry.
  pixelSize = std::clamp(pixelSize, 4, 400);
  // The key holds the text as given, CRs included, so the CR LF and LF forms of a text are
  // separate entries.
  const Key key{text, pixelSize, bold, wrapWidth, static_cast<int>(align)};
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  TTF_Font* font = Font(bold, pixelSize);
  if (!font) return nullptr;
  const SDL_Color white{255, 255, 255, 255};
  // A CR LF line end (the leaderboard's lines) is one line break; the CR has no glyph.
  std::string drawn = text;
  std::erase(drawn, '\r');
  // A text of CRs alone passes the first check but has nothing left to draw.
  if (drawn.empty()) return nullptr;
  SDL_Surface* surface = nullptr;
  // The plain renderer does not break lines, so a text with a line feed takes the wrapped one even
  // without a width; a width of 0 there breaks at line feeds only.
  if (wrapWidth > 0 || drawn.find('\n') != std::string::npos) {
    TTF_SetFontWrappedAlign(font, align == engine::TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == engine::TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                      : TTF_WRAPPED_ALIGN_CENTER);
    surface = TTF_RenderUTF8_Blended_Wrapped(font, drawn.c_str(), white, static_cast<Uint32>(std::max(0, wrapWidth)));
  } else {
    surface = TTF_RenderUTF8_Blended(font, drawn.c_str(), white);
  }
  if (!surface) return nullptr;
  Entry e;
  e.w = surface->w;
  e.h = surface->h;
  if (lockable_) {
    // The software renderer's own kernels read text straight from a streaming texture's pixels.
    SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb) {
      e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, e.w, e.h);
      if (e.texture && SDL_UpdateTexture(e.texture, nullptr, argb->pixels, argb->pitch) != 0) {
        SDL_DestroyTexture(e.texture);
        e.texture = nullptr;
      }
      // When no conversion was needed `argb` is `surface` itself, which is freed below; freeing it
      // here too would free it twice.
      if (argb != surface) SDL_FreeSurface(argb);
    }
  } else {
    e.texture = SDL_CreateTextureFromSurface(renderer_, surface);
  }
  SDL_FreeSurface(surface);
  if (!e.texture) return nullptr;
  SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
  e.lastUsed = frame_;
  ++created_;
  // Map nodes do not move, so the pointer survives later insertions, but only until EndFrame drops
  // the entry.
  return &entries_.emplace(key, e).first->second;
}

void TextCache::EndFrame() {
  ++frame_;
  // Old texts are swept every 60th frame, or at each frame's end while the cache is full.
  if (frame_ % 60 != 0 && entries_.size() < MaxEntries) return;
  // At frame 1020 the horizon is 720: a text last used in 719 goes, one from 720 stays. When full
  // it is 1018, which keeps just the two frames drawn last, 1018 and 1019, even if they alone
  // exceed the limit.
  const long long horizon = entries_.size() >= MaxEntries ? frame_ - 2 : frame_ - KeepFrames;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.lastUsed < horizon) {
      SDL_DestroyTexture(it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace app
