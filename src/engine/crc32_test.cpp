// The run journal's checksum: known values of the zlib CRC-32, whole and carried over ranges.
#include "engine/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

TEST(Crc32, MatchesKnownValuesAndCarriesOverRanges) {
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Crc32("IEND"), 0xAE426082u);
  const std::string text = "123456789";
  EXPECT_EQ(Crc32(text), 0xCBF43926u);
  EXPECT_EQ(Crc32(text.data() + 4, 5, Crc32(text.data(), 4)), 0xCBF43926u);
}

}  // namespace
}  // namespace engine
