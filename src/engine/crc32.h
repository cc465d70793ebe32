// CRC-32 with the zlib polynomial, as the run journal carries it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

// `crc` carries a sum on over several ranges (0 to start).
uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0);
inline uint32_t Crc32(std::string_view bytes) { return Crc32(bytes.data(), bytes.size()); }

}  // namespace engine
