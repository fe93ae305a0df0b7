// Protected secrets: UTF-8 text sealed by the platform's data protection, as padded base64.
#include "app/secretos.hpp"

#include <sodium.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "plataforma/proteccion.hpp"

namespace zulk::app {

namespace fs = std::filesystem;

namespace {

constexpr char alfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string a_base64(std::span<const unsigned char> datos) {
  std::string r;
  r.reserve((datos.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= datos.size(); i += 3) {
    const std::uint32_t v = (datos[i] << 16) | (datos[i + 1] << 8) | datos[i + 2];
    for (int k = 18; k >= 0; k -= 6) r.push_back(alfabeto[(v >> k) & 63]);
  }
  const std::size_t resto = datos.size() - i;
  if (resto > 0) {
    const std::uint32_t v = (datos[i] << 16) | (resto == 2 ? datos[i + 1] << 8 : 0);
    r.push_back(alfabeto[(v >> 18) & 63]);
    r.push_back(alfabeto[(v >> 12) & 63]);
    r.push_back(resto == 2 ? alfabeto[(v >> 6) & 63] : '=');
    r.push_back('=');
  }
  return r;
}

int valor_base64(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Strict: the whole text, padding required, no stray bits in the last symbol.
std::expected<std::vector<unsigned char>, std::string> de_base64(std::string_view texto) {
  std::size_t relleno = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c == '=') {
      ++relleno;
      continue;
    }
    if (valor_base64(c) < 0 || relleno > 0)
      return std::unexpected(fmt::format("Base64 inválido: carácter no permitido en la posición {}.", i + 1));
  }
  if (texto.size() % 4 != 0)
    return std::unexpected(fmt::format("Base64 inválido: la longitud {} no es múltiplo de 4.", texto.size()));
  if (relleno > 2) return std::unexpected(std::string("Base64 inválido: relleno \"=\" de más."));
  std::vector<unsigned char> r;
  r.reserve(texto.size() / 4 * 3);
  for (std::size_t i = 0; i < texto.size(); i += 4) {
    const bool ultimo = i + 4 == texto.size();
    const std::size_t n = ultimo ? 4 - relleno : 4;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = (v << 6) | (k < n ? valor_base64(texto[i + k]) : 0);
    r.push_back(static_cast<unsigned char>(v >> 16));
    if (n > 2) r.push_back(static_cast<unsigned char>(v >> 8));
    if (n > 3) r.push_back(static_cast<unsigned char>(v));
    if ((n == 2 && (v & 0xffff)) || (n == 3 && (v & 0xff)))
      return std::unexpected(std::string("Base64 inválido: el último carácter antes del relleno no es canónico."));
  }
  return r;
}

std::span<const unsigned char> bytes(std::string_view s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

std::expected<std::string, std::string> proteger(std::string_view texto, const std::optional<fs::path>& carpeta) {
  if (!es_utf8(texto)) return std::unexpected(std::string("El texto a proteger no es UTF-8 válido."));
  auto sellado = carpeta ? plataforma::cifrado_windows(bytes(texto), plataforma::Direccion::proteger, *carpeta)
                         : plataforma::cifrado_windows(bytes(texto), plataforma::Direccion::proteger);
  if (!sellado) return std::unexpected(sellado.error());
  return a_base64(*sellado);
}

std::expected<std::string, std::string> recuperar(std::string_view protegido, const std::optional<fs::path>& carpeta) {
  auto datos = de_base64(protegido);
  if (!datos) return std::unexpected(datos.error());
  auto abierto = carpeta ? plataforma::cifrado_windows(*datos, plataforma::Direccion::desproteger, *carpeta)
                         : plataforma::cifrado_windows(*datos, plataforma::Direccion::desproteger);
  if (!abierto) return std::unexpected(abierto.error());
  std::string texto(abierto->begin(), abierto->end());
  sodium_memzero(abierto->data(), abierto->size());
  if (!es_utf8(texto)) return std::unexpected(std::string("El secreto recuperado no es UTF-8 válido."));
  return texto;
}

}  // namespace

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

std::expected<std::string, std::string> proteger_secreto(std::string_view texto) {
  return proteger(texto, std::nullopt);
}

std::expected<std::string, std::string> recuperar_secreto(std::string_view protegido) {
  return recuperar(protegido, std::nullopt);
}

std::expected<std::string, std::string> proteger_secreto(std::string_view texto, const fs::path& carpeta_clave) {
  return proteger(texto, carpeta_clave);
}

std::expected<std::string, std::string> recuperar_secreto(std::string_view protegido, const fs::path& carpeta_clave) {
  return recuperar(protegido, carpeta_clave);
}

}  // namespace zulk::app
