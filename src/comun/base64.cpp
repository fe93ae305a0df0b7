// Standard base64 with "=" padding: the program's one encoder and one strict decoder.
#include "comun/base64.hpp"

#include <sodium.h>

#include <cstdint>

#include <fmt/format.h>

namespace zulk::comun {

namespace {

int valor(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string a_base64(std::string_view bytes) {
  std::string r(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(r.data(), r.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  r.pop_back();  // the terminating NUL
  return r;
}

std::expected<std::string, std::string> de_base64(std::string_view texto) {
  std::size_t relleno = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c == '=') {
      ++relleno;
      continue;
    }
    if (valor(c) < 0 || relleno > 0)
      return std::unexpected(fmt::format("Base64 inválido: carácter no permitido en la posición {}.", i + 1));
  }
  if (texto.size() % 4 != 0)
    return std::unexpected(fmt::format("Base64 inválido: la longitud {} no es múltiplo de 4.", texto.size()));
  if (relleno > 2) return std::unexpected(std::string("Base64 inválido: relleno \"=\" de más."));
  std::string r;
  r.reserve(texto.size() / 4 * 3);
  for (std::size_t i = 0; i < texto.size(); i += 4) {
    const bool ultimo = i + 4 == texto.size();
    const std::size_t n = ultimo ? 4 - relleno : 4;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = (v << 6) | (k < n ? valor(texto[i + k]) : 0);
    r.push_back(static_cast<char>(v >> 16));
    if (n > 2) r.push_back(static_cast<char>(v >> 8));
    if (n > 3) r.push_back(static_cast<char>(v));
    if ((n == 2 && (v & 0xffff)) || (n == 3 && (v & 0xff)))
      return std::unexpected(std::string("Base64 inválido: el último carácter antes del relleno no es canónico."));
  }
  return r;
}

}  // namespace zulk::comun
