// Reading the fixed "today" of ZULK_HOY; an invalid value is ignored, as if it were absent.
// No database here, so that the readers of outside text can link it alone.
#include "registro/hoy.hpp"

#include <chrono>
#include <cstdlib>

namespace zulk::registro {

std::optional<std::string> leer_hoy(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
  auto num = [&](std::size_t desde, std::size_t largo) {
    int v = 0;
    for (std::size_t i = desde; i < desde + largo; ++i) v = v * 10 + (t[i] - '0');
    return v;
  };
  const std::chrono::year_month_day f{std::chrono::year{num(0, 4)},
                                      std::chrono::month{static_cast<unsigned>(num(5, 2))},
                                      std::chrono::day{static_cast<unsigned>(num(8, 2))}};
  if (!f.ok()) return std::nullopt;
  return std::string(t);
}

std::optional<std::string> hoy_de_entorno() {
  const char* v = std::getenv("ZULK_HOY");
  if (!v || !*v) return std::nullopt;
  return leer_hoy(v);
}

}  // namespace zulk::registro
