#include "cambios/portal.hpp"

#include <fmt/format.h>

namespace zulk::cambios {

std::string llamada_calendario(Fecha del_mes) {
  return fmt::format("{}{},{})", guion_calendario, int(del_mes.year()), unsigned(del_mes.month()));
}

std::expected<CotizacionesMes, std::string> leer_calendario_portal(const Evaluar& evaluar, Fecha del_mes,
                                                                   std::chrono::steady_clock::time_point desde,
                                                                   const RelojPortal& reloj) {
  using namespace std::chrono;
  constexpr milliseconds pausa{350}, limite{28'000};
  const auto fin = desde + limite;
  const std::string llamada = llamada_calendario(del_mes);
  const auto fallo = [] { return std::unexpected(std::string(mensaje_calendario)); };
  for (;;) {
    if (reloj.ahora() + pausa > fin) return fallo();
    reloj.dormir(pausa);
    const auto texto = evaluar(llamada);
    if (!texto) return fallo();
    if (texto->empty() || *texto == "null") continue;
    if (texto->find('\0') != std::string::npos) return fallo();
    const auto filas = nlohmann::json::parse(*texto, nullptr, false);
    if (filas.is_discarded() || !filas.is_array()) return fallo();
    return filas_del_mes(filas, del_mes);
  }
}

}  // namespace zulk::cambios
