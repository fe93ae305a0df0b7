// UTF-8 checks shared by every reader of outside text.
#include "comun/utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace zulk::comun {

bool es_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t minimo, v;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      n = 1, minimo = 0x80, v = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      n = 2, minimo = 0x800, v = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      n = 3, minimo = 0x10000, v = c & 0x07;
    } else {
      return false;
    }
    if (s.size() - i <= n) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      v = (v << 6) | (d & 0x3f);
    }
    if (v < minimo || v > 0x10ffff || (v >= 0xd800 && v <= 0xdfff)) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace zulk::comun
