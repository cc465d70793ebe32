// Secrets come from OpenSSL's generator (seeded by the kernel); digests from its EVP interface.
#include "crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace server {

namespace {
// Writes the high four bits of each byte first, so 0x2f becomes 2 and then f.
std::string Hex(const unsigned char* data, size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    out[2 * i] = digits[data[i] >> 4];
    out[2 * i + 1] = digits[data[i] & 15];
  }
  return out;
}
}  // namespace

std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  // Anything but 1 means failure; throwing keeps the still-zeroed buffer from going out as a
  // secret.
  if (RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1) throw std::runtime_error("no random bytes");
  return Hex(buffer.data(), bytes);
}

std::string Sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  // EVP_Digest has set size to 32, so 64 digits come out and the rest of the larger buffer is
  // ignored.
  return Hex(digest, size);
}

}  // namespace server
