// Hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

namespace zulk::comun {

// The value of one hexadecimal digit of either case; -1 for any other character.
constexpr int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Lower-case hexadecimal digits of the bytes.
inline std::string a_hex(std::string_view bytes) {
  static constexpr char cifras[] = "0123456789abcdef";
  std::string r;
  r.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    r += cifras[b >> 4];
    r += cifras[b & 15];
  }
  return r;
}

}  // namespace zulk::comun
