// Upper-casing by a table of the Windows-1252 repertoire and white space over UTF-8 text.
#include "migracion/texto.hpp"

#include <cstdint>

#include "auth/texto.hpp"

namespace zulk::migracion {

namespace {

constexpr std::uint32_t no_valido = 0x110000;  // a byte that starts no UTF-8 character

// The code point at `i` and its length in bytes (1 for a byte that starts none).
std::uint32_t leer(std::string_view t, std::size_t i, std::size_t& largo) {
  const auto b = static_cast<unsigned char>(t[i]);
  const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  largo = 1;
  if (n == 1) return b;
  if (n == 0 || i + n > t.size()) return no_valido;
  std::uint32_t c = n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    const auto s = static_cast<unsigned char>(t[i + k]);
    if ((s >> 6) != 2) return no_valido;
    c = (c << 6) | (s & 0x3F);
  }
  largo = n;
  return c;
}

void poner(std::string& r, std::uint32_t c) {
  if (c < 0x80) {
    r.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    r.push_back(static_cast<char>(0xC0 | (c >> 6)));
    r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    r.push_back(static_cast<char>(0xE0 | (c >> 12)));
    r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    r.push_back(static_cast<char>(0xF0 | (c >> 18)));
    r.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The capital of a letter of the repertoire; 0 for "ß", which becomes two letters; the
// character itself when it has none.
std::uint32_t capital(std::uint32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  switch (c) {
    case 0xDF: return 0;       // ß
    case 0xB5: return 0x039C;  // µ
    case 0xFF: return 0x0178;  // ÿ
    case 0x0161: return 0x0160;
    case 0x0153: return 0x0152;
    case 0x017E: return 0x017D;
    case 0x0192: return 0x0191;
    default: return c;
  }
}

}  // namespace

std::string mayusculas(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (std::size_t i = 0, n = 0; i < texto.size(); i += n) {
    const std::uint32_t c = leer(texto, i, n);
    if (c == no_valido) {
      r.push_back(texto[i]);  // not UTF-8: kept as it is
      continue;
    }
    const std::uint32_t m = capital(c);
    if (m == 0) r += "SS";
    else poner(r, m);
  }
  return r;
}

std::string sin_blancos(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (std::size_t i = 0, n = 0; i < texto.size(); i += n)
    if (!auth::es_blanco(leer(texto, i, n))) r.append(texto.substr(i, n));
  return r;
}

std::vector<std::string_view> partir_en_blancos(std::string_view texto) {
  std::vector<std::string_view> piezas;
  std::size_t inicio = std::string_view::npos;
  for (std::size_t i = 0, n = 0; i < texto.size(); i += n) {
    const bool blanco = auth::es_blanco(leer(texto, i, n));
    if (blanco && inicio != std::string_view::npos) {
      piezas.push_back(texto.substr(inicio, i - inicio));
      inicio = std::string_view::npos;
    } else if (!blanco && inicio == std::string_view::npos) {
      inicio = i;
    }
  }
  if (inicio != std::string_view::npos) piezas.push_back(texto.substr(inicio));
  return piezas;
}

std::size_t caracteres(std::string_view texto) {
  std::size_t cuenta = 0;
  for (std::size_t i = 0, n = 0; i < texto.size(); i += n, ++cuenta) leer(texto, i, n);
  return cuenta;
}

}  // namespace zulk::migracion
