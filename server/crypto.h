// Random identifiers and secrets, SHA-256 digests (OpenSSL's libcrypto) and base64 for the
// journals carried in JSON.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace server {

// `bytes` random bytes from the system's generator, as lower-case hex.
std::string RandomHex(size_t bytes);
// SHA-256 of `data`, lower-case hex.
std::string Sha256Hex(std::string_view data);

}  // namespace server
