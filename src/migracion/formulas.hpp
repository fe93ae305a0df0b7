// MasterCont's line formulas of entry templates rewritten in the program's own template
// formula language, or refused with one sentence.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zulk::migracion {

inline constexpr std::size_t largo_maximo_formula = 256;

// Upper case, every white-space character removed, "<<IGV>>" replaced by `codigo_igv`.
std::string preparar_formula(std::string_view fuente, std::string_view codigo_igv);

// The translation of a prepared formula given the template's number of bases and the values
// of the earlier lines (one expression each).
std::expected<std::string, std::string> traducir_formula(std::string_view formula, std::uint64_t bases,
                                                         std::span<const std::string> valores);

// The arguments of `formula`, a call of `nombre` ("RDR(", "SI(", ...) with `cantidad` of them.
std::expected<std::vector<std::string_view>, std::string> argumentos_funcion(std::string_view formula,
                                                                           std::string_view nombre,
                                                                           std::size_t cantidad);

struct Partida {
  std::string formula;
  std::string lado;   // "debe" or "haber"
  std::string valor;  // the line's signed amount for later references
};

// An active line's translated formula and DH ("" or "H"): a formula that begins negative is
// negated and moves to the other side.
std::expected<Partida, std::string> orientar_partida(std::string_view traducida, std::string_view dh);

}  // namespace zulk::migracion
