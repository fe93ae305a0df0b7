// Trimming with the Unicode White_Space set.
#include "auth/texto.hpp"

#include <cstdint>

namespace zulk::auth {

bool es_blanco(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace {

// The code point starting at `i` and its length; 0 for bytes that do not start one.
std::size_t leer(std::string_view t, std::size_t i, std::uint32_t& c) {
  const auto b = static_cast<unsigned char>(t[i]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > t.size()) return 0;
  c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    const auto s = static_cast<unsigned char>(t[i + k]);
    if ((s >> 6) != 2) return 0;
    c = (c << 6) | (s & 0x3F);
  }
  return n;
}

}  // namespace

std::string_view recortar(std::string_view t) {
  std::uint32_t c = 0;
  while (!t.empty()) {
    const auto n = leer(t, 0, c);
    if (n == 0 || !es_blanco(c)) break;
    t.remove_prefix(n);
  }
  while (!t.empty()) {
    // Step back to the start of the last code point.
    std::size_t i = t.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(t[i]) >> 6) == 2 && t.size() - i < 4) --i;
    const auto n = leer(t, i, c);
    if (n == 0 || i + n != t.size() || !es_blanco(c)) break;
    t.remove_suffix(n);
  }
  return t;
}

}  // namespace zulk::auth
