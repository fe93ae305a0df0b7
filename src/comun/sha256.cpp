// One call of OpenSSL's digest.
#include "comun/sha256.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace zulk::comun {

std::string sha256_hex(std::string_view bytes) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 unavailable");
  static constexpr char cifras[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * n);
  for (unsigned int i = 0; i < n; ++i) {
    hex += cifras[d[i] >> 4];
    hex += cifras[d[i] & 15];
  }
  return hex;
}

}  // namespace zulk::comun
