// A small PNG encoder (stored deflate blocks, no compression library) for screenshots.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/crc32.h"

namespace app {

using engine::Crc32;
uint32_t Adler32(const uint8_t* data, size_t size);

// An 8-bit RGBA PNG of `rgba` (rows top to bottom, 4 bytes a pixel).
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba);
// Writes the PNG; false with a reason in `error` when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string* error);

}  // namespace app
