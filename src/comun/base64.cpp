// Standard base64 with "=" padding: the program's one encoder and one strict decoder.
#include "comun/base64.hpp"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

namespace zulk::comun {

std::string a_base64(std::string_view bytes) {
  std::string r(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(r.data(), r.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  r.pop_back();  // the terminating NUL
  return r;
}

namespace {

// Each symbol's six bits, 64 for any other byte.
constexpr auto simbolos = [] {
  std::array<std::uint8_t, 256> t{};
  t.fill(64);
  constexpr std::string_view alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alfabeto.size(); ++i) t[static_cast<std::uint8_t>(alfabeto[i])] = static_cast<std::uint8_t>(i);
  return t;
}();

// The canonical text decoded; nothing for any other.
std::optional<std::string> por_tabla(std::string_view t) {
  if (t.size() % 4 != 0) return std::nullopt;
  const std::size_t relleno = t.ends_with("==") ? 2 : t.ends_with('=') ? 1 : 0;
  std::string r(t.size() / 4 * 3 - relleno, '\0');
  const auto valor = [&](std::size_t i) { return simbolos[static_cast<std::uint8_t>(t[i])]; };
  std::size_t o = 0;
  std::size_t i = 0;
  for (; i + 4 < t.size() || (i + 4 == t.size() && relleno == 0); i += 4) {
    const std::uint32_t a = valor(i), b = valor(i + 1), c = valor(i + 2), d = valor(i + 3);
    if ((a | b | c | d) >= 64) return std::nullopt;
    const std::uint32_t n = a << 18 | b << 12 | c << 6 | d;
    r[o++] = static_cast<char>(n >> 16);
    r[o++] = static_cast<char>(n >> 8 & 0xff);
    r[o++] = static_cast<char>(n & 0xff);
  }
  if (relleno == 0) return r;
  const std::uint32_t a = valor(i), b = valor(i + 1), c = relleno == 1 ? valor(i + 2) : 0;
  // No stray bits in the last symbol.
  if ((a | b | c) >= 64 || (relleno == 2 ? (b & 0x0f) : (c & 0x03)) != 0) return std::nullopt;
  r[o++] = static_cast<char>(a << 2 | b >> 4);
  if (relleno == 1) r[o++] = static_cast<char>((b & 0x0f) << 4 | c >> 2);
  return r;
}

}  // namespace

// By table rather than with libsodium: its decoder, in constant time, was a few times slower,
// and took bytes from 0x80 up for symbols.
std::expected<std::string, std::string> de_base64(std::string_view texto) {
  if (auto r = por_tabla(texto)) return std::move(*r);
  std::size_t i = 0;
  while (i < texto.size() && simbolos[static_cast<std::uint8_t>(texto[i])] < 64) ++i;
  // The first byte that is no symbol: the fault is named from there.
  const auto otro = i < texto.size() && texto[i] != '=' ? i : texto.find_first_not_of('=', i);
  if (otro != std::string_view::npos)
    return std::unexpected(fmt::format("Base64 inválido: carácter no permitido en la posición {}.", otro + 1));
  if (texto.size() % 4 != 0)
    return std::unexpected(fmt::format("Base64 inválido: la longitud {} no es múltiplo de 4.", texto.size()));
  // Everything from `i` on is padding.
  if (texto.size() - i > 2) return std::unexpected(std::string("Base64 inválido: relleno \"=\" de más."));
  return std::unexpected(std::string("Base64 inválido: el último carácter antes del relleno no es canónico."));
}

}  // namespace zulk::comun
