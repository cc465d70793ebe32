// Bilinear resampling of an upright ARGB picture into a turned, scaled or mirrored one, in 16.16
// fixed point: a plain loop, and a fast one that gives exactly its pixels (no SDL).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace app {

// A colour to multiply a picture's pixels by, 255 for one.
struct Tint {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  bool operator==(const Tint&) const = default;
};

// An upright picture as ARGB words, `width` x `height` inside a transparent border of one pixel
// (rows of width + 2 words), and the box of its words that are not zero (bordered coordinates,
// inclusive; empty when x1 < x0), outside which every sample is zero.
struct ResampleSource {
  const uint32_t* argb = nullptr;
  int width = 0, height = 0;
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

// Where the output's pixels come from: output pixel (x, y)'s centre, taken back through the turn
// (cosine, sine) and the scales (source texels per output pixel along x and y), lands on the
// source; the output's centre is the source's.
struct ResampleMap {
  int width = 0, height = 0;  // of the output
  float cos = 1, sin = 0;
  float texelsX = 1, texelsY = 1;
};

// The box of a source's words that are not zero, for ResampleSource.
void FindOpaqueBox(ResampleSource& source);
// A picture of `width` x `height` RGBA bytes, rows `pitch` bytes apart (0: packed), as a source:
// its words written into `argb` inside the border, and its box found. The source points into `argb`.
ResampleSource BorderedSource(const uint8_t* rgba, int width, int height, std::vector<uint32_t>& argb, size_t pitch = 0);
// The same from a picture that is already ARGB words, rows `pitch` bytes apart.
ResampleSource BorderedWords(const uint8_t* words, int width, int height, size_t pitch, std::vector<uint32_t>& argb);

// Writes the `map.width` x `map.height` output, rows `stride` words apart: every pixel sampled
// bilinearly and tinted. The plain loop looks at every pixel; the fast one computes each row's
// run inside the source's box and samples only that (with SSE2 where the CPU has it), zero
// elsewhere. Both give the same words.
void ResamplePlain(const ResampleSource& source, const ResampleMap& map, Tint tint, uint32_t* out, int stride);
void ResampleFast(const ResampleSource& source, const ResampleMap& map, Tint tint, uint32_t* out, int stride);
// Only the output's rows [rowBegin, rowEnd), `out` still pointing at row 0: parts of one picture
// made apart give the same words as the whole.
void ResampleFastRows(const ResampleSource& source, const ResampleMap& map, Tint tint, uint32_t* out, int stride,
                      int rowBegin, int rowEnd);
// Only the window of rows [rowBegin, rowEnd) and columns [colBegin, colEnd) (clipped to the
// output), `out` pointing at its top left pixel: the same words as the whole has there.
void ResampleFastWindow(const ResampleSource& source, const ResampleMap& map, Tint tint, uint32_t* out, int stride,
                        int rowBegin, int rowEnd, int colBegin, int colEnd);

}  // namespace app
