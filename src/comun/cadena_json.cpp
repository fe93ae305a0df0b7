#include "comun/cadena_json.hpp"

#include <array>

namespace zulk::comun {

namespace {

// The escape of each byte that needs one; zero for the others.
constexpr std::array<char, 256> escapes = [] {
  std::array<char, 256> e{};
  for (int c = 0; c < 0x20; ++c) e[static_cast<std::size_t>(c)] = 'u';
  e['\b'] = 'b';
  e['\t'] = 't';
  e['\n'] = 'n';
  e['\f'] = 'f';
  e['\r'] = 'r';
  e['"'] = '"';
  e['\\'] = '\\';
  return e;
}();

}  // namespace

void anadir_cadena_json(std::string& salida, std::string_view texto) {
  static constexpr char cifras[] = "0123456789abcdef";
  salida.reserve(salida.size() + texto.size() + texto.size() / 8 + 2);
  salida += '"';
  std::size_t desde = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char e = escapes[static_cast<unsigned char>(texto[i])];
    if (!e) continue;
    salida.append(texto, desde, i - desde);
    salida += '\\';
    salida += e;
    if (e == 'u') {
      const auto c = static_cast<unsigned char>(texto[i]);
      salida += "00";
      salida += cifras[c >> 4];
      salida += cifras[c & 15];
    }
    desde = i + 1;
  }
  salida.append(texto, desde, texto.size() - desde);
  salida += '"';
}

}  // namespace zulk::comun
