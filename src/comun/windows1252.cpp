// Windows-1252 text decoded to UTF-8 through the code page's own table.
#include "comun/windows1252.hpp"

#include <array>
#include <cstdint>

#include "comun/utf8.hpp"

namespace zulk::comun {

namespace {

// 0x80 to 0x9F; 0 marks the five undefined bytes. Every other byte is its own code point.
constexpr std::array<std::uint16_t, 32> alto = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

std::string de_windows1252(std::string_view bytes, Indefinidos indefinidos) {
  std::string r;
  r.reserve(bytes.size() + bytes.size() / 8);
  for (const char b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    if (c < 0x80 || c > 0x9F) {
      poner_utf8(r, c);
    } else if (const std::uint16_t u = alto[c - 0x80]) {
      poner_utf8(r, u);
    } else {
      poner_utf8(r, indefinidos == Indefinidos::c1 ? c : 0xFFFD);
    }
  }
  return r;
}

}  // namespace zulk::comun
