// Amounts of supporting documents: signed counts of 10^-10 units, never floating point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zulk::sustentos {

__extension__ typedef __int128 Importe;  // g++ and clang both have it; pedantic mode needs the marker

inline constexpr Importe unidad = 10'000'000'000;  // 10^10: one unit of currency

// 1 to 15 ASCII digits, optionally a point and 0 to 10 digits; nothing else.
std::optional<Importe> leer_importe(std::string_view texto);

// Whole céntimos, rounded half-up.
std::int64_t centimos(Importe valor);

// The integer part, a point and the fraction without trailing zeros, never under two
// decimals: "12.00", "12.50", "0.125".
std::string formatear_importe(Importe valor);

}  // namespace zulk::sustentos
