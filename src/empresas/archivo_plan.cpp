// Parses the chart text file of company creation, stopping at the first faulty line.
#include "empresas/archivo_plan.hpp"

#include <cstdint>
#include <unordered_set>

#include <fmt/format.h>

namespace zulk::empresas {

namespace {

// The UTF-8 sequence at `p` as a code point and its length; a bad byte counts as itself.
std::pair<char32_t, std::size_t> punto(std::string_view t, std::size_t p) {
  const auto b = static_cast<unsigned char>(t[p]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  if (p + n > t.size()) return {b, 1};
  char32_t c = n == 1 ? b : b & (0x7f >> n);
  for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (static_cast<unsigned char>(t[p + i]) & 0x3f);
  return {c, n};
}

// Unicode White_Space.
bool blanco(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

std::string_view recortar(std::string_view t) {
  std::size_t inicio = 0;
  while (inicio < t.size()) {
    auto [c, n] = punto(t, inicio);
    if (!blanco(c)) break;
    inicio += n;
  }
  std::size_t fin = inicio;
  for (std::size_t p = inicio; p < t.size();) {
    auto [c, n] = punto(t, p);
    p += n;
    if (!blanco(c)) fin = p;
  }
  return t.substr(inicio, fin - inicio);
}

// Lower case enough for the header word: ASCII and the Latin-1 capitals (Ó).
std::string minusculas(std::string_view t) {
  std::string r;
  for (std::size_t p = 0; p < t.size();) {
    auto [c, n] = punto(t, p);
    if (c >= 'A' && c <= 'Z') r += static_cast<char>(c + 32);
    else if (n == 2 && c >= 0xc0 && c <= 0xde && c != 0xd7) {
      const char32_t m = c + 0x20;
      r += static_cast<char>(0xc0 | (m >> 6));
      r += static_cast<char>(0x80 | (m & 0x3f));
    } else r.append(t.substr(p, n));
    p += n;
  }
  return r;
}

bool codigo_valido(std::string_view c) {
  if (c.size() < 2 || c.size() > 12) return false;
  for (char d : c)
    if (d < '0' || d > '9') return false;
  return true;
}

}  // namespace

std::expected<std::vector<CuentaArchivo>, std::string> leer_archivo_plan(std::string_view texto) {
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  while (texto.starts_with(bom)) texto.remove_prefix(bom.size());

  std::vector<CuentaArchivo> cuentas;
  std::unordered_set<std::string> vistos;
  std::size_t numero = 0;
  for (std::size_t inicio = 0; inicio < texto.size();) {
    std::size_t fin = texto.find('\n', inicio);
    if (fin == std::string_view::npos) fin = texto.size();
    const std::string_view linea = texto.substr(inicio, fin - inicio);
    inicio = fin + 1;
    ++numero;
    if (recortar(linea).empty()) continue;

    std::vector<std::string_view> piezas;
    for (std::size_t p = 0;;) {
      const std::size_t tab = linea.find('\t', p);
      piezas.push_back(recortar(linea.substr(p, tab == std::string_view::npos ? std::string_view::npos : tab - p)));
      if (tab == std::string_view::npos) break;
      p = tab + 1;
    }
    if (piezas.size() != 2)
      return std::unexpected(fmt::format("Línea {}: se esperan código y descripción separados por tabulador", numero));
    if (numero == 1) {
      const std::string cabecera = minusculas(piezas[0]);
      if (cabecera == "código" || cabecera == "codigo") continue;
    }
    if (!codigo_valido(piezas[0]) || piezas[1].empty())
      return std::unexpected(fmt::format("Línea {}: código o descripción inválidos", numero));
    std::string codigo(piezas[0]);
    if (!vistos.insert(codigo).second)
      return std::unexpected(fmt::format("Línea {}: código repetido {}", numero, codigo));
    cuentas.push_back({std::move(codigo), std::string(piezas[1])});
  }
  if (cuentas.empty()) return std::unexpected(std::string("El archivo no contiene cuentas"));
  for (const auto& c : cuentas)
    if (c.codigo.size() > 2 && !vistos.contains(c.codigo.substr(0, c.codigo.size() - 1)))
      return std::unexpected(fmt::format("Falta la cuenta superior de {}", c.codigo));
  return cuentas;
}

}  // namespace zulk::empresas
