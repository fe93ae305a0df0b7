// Amounts as MasterCont writes them (digits, a point, two decimals) and as the migration
// writes them back: signed 64-bit counts of cents.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zulk::migracion {

// One to twelve digits, a point and exactly two digits; no sign, no blanks. "Importe sin
// decimales." without a point, "Importe inválido." for anything else.
std::expected<std::int64_t, std::string> leer_importe(std::string_view texto);

// "{}.{:02}": integer part, point, two-digit cents ("-0.05" below zero).
std::string texto_importe(std::int64_t centimos);

}  // namespace zulk::migracion
