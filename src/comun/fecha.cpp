// Calendar dates in the program's written form, "AAAA-MM-DD".
#include "comun/fecha.hpp"

#include <date/date.h>

#include <sstream>
#include <string>

namespace zulk::comun {

std::optional<std::chrono::year_month_day> leer_fecha_iso(std::string_view texto) {
  if (!con_forma(texto, "dddd-dd-dd")) return std::nullopt;
  std::istringstream entrada{std::string(texto)};
  date::year_month_day fecha{};
  entrada >> date::parse("%F", fecha);  // fails on a day the month lacks
  if (!entrada || !fecha.ok()) return std::nullopt;
  return std::chrono::year_month_day{std::chrono::year{static_cast<int>(fecha.year())},
                                     std::chrono::month{static_cast<unsigned>(fecha.month())},
                                     std::chrono::day{static_cast<unsigned>(fecha.day())}};
}

}  // namespace zulk::comun
