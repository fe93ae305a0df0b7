// Calendar dates in the program's written form, "AAAA-MM-DD".
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "comun/ascii.hpp"

namespace zulk::comun {

// Whether the text has the shape of `forma`, each 'd' one digit and any other character
// itself: the date parser also takes short fields and signs, the written forms do not.
constexpr bool con_forma(std::string_view texto, std::string_view forma) {
  if (texto.size() != forma.size()) return false;
  for (std::size_t i = 0; i < forma.size(); ++i)
    if (forma[i] == 'd' ? !es_digito(texto[i]) : texto[i] != forma[i]) return false;
  return true;
}

// The date when the text is exactly ten characters "AAAA-MM-DD" naming a real day; else none.
std::optional<std::chrono::year_month_day> leer_fecha_iso(std::string_view texto);

}  // namespace zulk::comun
