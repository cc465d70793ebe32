// corefall-icons DIR: the web app's icons, drawn from the game's own art (the seven-hex core on
// the game's background): icon-192.png and icon-512.png, and icon-maskable-512.png, whose core
// keeps within the middle 80 % circle that launchers may cut to. Written compressed by libpng:
// the page's offline copy holds them.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/art_raster.h"
#include "engine/resources.h"
#include "presentation/art_catalog.h"
#include "presentation/picture_names.h"

namespace {

// The page's background, #0b1626.
constexpr uint8_t Back[3] = {0x0b, 0x16, 0x26};

// An opaque RGB PNG of `rgb`; false with a reason in `error`.
bool WriteRgbPng(const std::string& path, int side, const std::vector<uint8_t>& rgb, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(side);
  image.height = static_cast<png_uint_32>(side);
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) return true;
  *error = path + ": " + image.message;
  png_image_free(&image);
  return false;
}

// A square icon of `side` pixels: the background, then `art` scaled so that it spans `share` of
// the side, in the middle.
std::vector<uint8_t> Icon(const engine::Sprite& art, int side, float share) {
  std::vector<uint8_t> out(static_cast<size_t>(side) * side * 3);
  for (size_t i = 0; i < out.size(); i += 3) std::copy(Back, Back + 3, &out[i]);
  const float pixelsPerUnit = side * share / std::max(art.size.x, art.size.y);
  const app::Image img = app::RasterizeArt(*art.art, art.size, pixelsPerUnit, 4);
  const int x0 = (side - img.width) / 2, y0 = (side - img.height) / 2;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const int tx = x0 + x, ty = y0 + y;
      if (tx < 0 || ty < 0 || tx >= side || ty >= side) continue;
      const uint8_t* s = img.At(x, y);
      uint8_t* d = &out[(static_cast<size_t>(ty) * side + tx) * 3];
      const float a = s[3] / 255.0f;  // straight alpha over an opaque background
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(s[c] * a + d[c] * (1 - a) + 0.5f);
    }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corefall-icons DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  engine::Resources resources;
  RegisterPictureNames(resources);
  art::RegisterArt(resources);
  const engine::Sprite* core = resources.LoadSprite("Cores/Hexa7_v1");
  if (!core || !core->art) {
    std::fprintf(stderr, "corefall-icons: the core picture has no art\n");
    return 1;
  }
  struct Out {
    const char* name;
    int side;
    float share;
  };
  for (const Out& o : {Out{"icon-192.png", 192, 0.84f}, Out{"icon-512.png", 512, 0.84f},
                       Out{"icon-maskable-512.png", 512, 0.72f}}) {
    std::string error;
    if (!WriteRgbPng(dir + "/" + o.name, o.side, Icon(*core, o.side, o.share), &error)) {
      std::fprintf(stderr, "corefall-icons: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
