// The strict amount parser and its writer.
#include "migracion/importes.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace zulk::migracion {

std::expected<std::int64_t, std::string> leer_importe(std::string_view texto) {
  const std::size_t punto = texto.find('.');
  if (punto == std::string_view::npos) return std::unexpected(std::string("Importe sin decimales."));
  const std::string_view entero = texto.substr(0, punto), decimales = texto.substr(punto + 1);
  const auto digitos = [](std::string_view s) { return std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; }); };
  if (entero.empty() || entero.size() > 12 || decimales.size() != 2 || !digitos(entero) || !digitos(decimales))
    return std::unexpected(std::string("Importe inválido."));
  std::int64_t valor = 0;
  for (const char c : entero) valor = valor * 10 + (c - '0');
  return valor * 100 + (decimales[0] - '0') * 10 + (decimales[1] - '0');
}

std::string texto_importe(std::int64_t centimos) {
  const bool negativo = centimos < 0;
  // In unsigned arithmetic so that the smallest value has a magnitude too.
  const std::uint64_t m = negativo ? 0 - static_cast<std::uint64_t>(centimos) : static_cast<std::uint64_t>(centimos);
  return fmt::format("{}{}.{:02}", negativo ? "-" : "", m / 100, m % 100);
}

}  // namespace zulk::migracion
