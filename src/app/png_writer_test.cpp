// PNG encoder tests: checksums and a decode of the stored stream.
#include "app/png_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

// Checks the encoder by taking its output apart again with a small reader written here. The main
// test walks the chunks, joins the IDAT data, unpacks the stored blocks and compares each row with
// the source pixels. Be32 reads the big-endian fields, while block lengths are read low byte
// first. The other tests compare the checksums with known values and make WritePng fail.
uint32_t Be32(const std::vector<uint8_t>& d, size_t p) {
  return (uint32_t(d[p]) << 24) | (uint32_t(d[p + 1]) << 16) | (uint32_t(d[p + 2]) << 8) | d[p + 3];
}

TEST(Png, ChecksumsMatchKnownValues) {
  const std::string iend = "IEND", text = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(iend.data()), 4), 0xAE426082u);
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0xCBF43926u);
  EXPECT_EQ(Adler32(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0x091E01DEu);
}

TEST(Png, EncodesEveryPixelInValidChunks) {
  // Large enough for several stored blocks.
  const int w = 300, h = 120;
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  // The i / 1000 term breaks the 256-byte repeat of i * 7, so misplaced data is likelier to show.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7 + i / 1000);
  const std::vector<uint8_t> png = EncodePng(w, h, rgba);
  ASSERT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  std::vector<uint8_t> z;
  std::vector<std::string> types;
  // Starts after the 8-byte signature. Each chunk takes 12 bytes besides its data: length, type
  // and checksum, 4 each.
  for (size_t pos = 8; pos < png.size();) {
    const uint32_t n = Be32(png, pos);
    types.emplace_back(png.begin() + pos + 4, png.begin() + pos + 8);
    EXPECT_EQ(Crc32(png.data() + pos + 4, n + 4), Be32(png, pos + 8 + n)) << types.back();
    if (types.back() == "IHDR") {
      EXPECT_EQ(Be32(png, pos + 8), uint32_t(w));
      EXPECT_EQ(Be32(png, pos + 12), uint32_t(h));
    }
    if (types.back() == "IDAT") z.insert(z.end(), png.begin() + pos + 8, png.begin() + pos + 8 + n);
    pos += 12 + n;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  ASSERT_GE(z.size(), 6u);
  EXPECT_EQ((z[0] * 256 + z[1]) % 31, 0);  // a valid zlib header
  std::vector<uint8_t> raw;
  size_t p = 2;
  bool last = false;
  while (!last) {
    // Stops the test before a missing final flag could lead the loop past the end of the stream.
    ASSERT_LT(p + 5, z.size());
    last = z[p] & 1;
    const size_t len = z[p + 1] | (z[p + 2] << 8), nlen = z[p + 3] | (z[p + 4] << 8);
    ASSERT_EQ(len ^ 0xffff, nlen);
    raw.insert(raw.end(), z.begin() + p + 5, z.begin() + p + 5 + len);
    p += 5 + len;
  }
  // After the final block p stands at the Adler-32 value, which covers the unpacked bytes rather
  // than the blocks.
  EXPECT_EQ(Adler32(raw.data(), raw.size()), Be32(z, p));
  ASSERT_EQ(raw.size(), size_t(h) * (w * 4 + 1));
  for (int y = 0; y < h; ++y) {
    ASSERT_EQ(raw[y * (w * 4 + 1)], 0);
    // The extra 1 skips the row's filter byte.
    ASSERT_TRUE(std::equal(rgba.begin() + y * w * 4, rgba.begin() + (y + 1) * w * 4, raw.begin() + y * (w * 4 + 1) + 1));
  }
}

TEST(Png, WritingFailsCleanly) {
  std::string error;
  EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", 1, 1, {0, 0, 0, 255}, &error));
  EXPECT_FALSE(error.empty());
  // A 2x2 image needs 16 bytes and gets 4, so it is refused before any file is opened.
  EXPECT_FALSE(WritePng(testing::TempDir() + "x.png", 2, 2, {0, 0, 0, 255}, &error));  // too few pixels
}

}  // namespace
}  // namespace app
