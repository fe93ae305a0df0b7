// The server-wide cache public.cotizaciones_sunat: read by every session, written by the
// server's fetch only.
#include <nlohmann/json.hpp>

#include "cambios/cotizaciones.hpp"
#include "db/error.hpp"

namespace zulk::cambios {

using namespace std::chrono;

std::expected<CotizacionesMes, std::string> cotizaciones_guardadas(db::Pool& pool, Fecha primero) {
  auto c = pool.tomar();
  if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
  auto r = (*c)->ejecutar(
      "SELECT extract(day from fecha)::int, compra::text, venta::text FROM public.cotizaciones_sunat "
      "WHERE fecha >= $1::text::date AND fecha < $1::text::date + interval '1 month' ORDER BY fecha",
      texto_fecha(primero));
  if (!r) return std::unexpected(db::mensaje_de_error(r.error()));
  CotizacionesMes mes;
  for (int i = 0; i < r->filas(); ++i) {
    const auto n = r->entero(i, 0).value_or(0);
    const Fecha fecha = primero.year() / primero.month() / day(unsigned(n > 0 && n <= 31 ? n : 0));
    if (!fecha.ok()) return std::unexpected("Fecha de publicación inválida");
    auto q = validar_cotizacion_sunat(fecha, r->texto(i, 1), r->texto(i, 2));
    if (!q) return std::unexpected(std::move(q.error()));
    mes.emplace(q->fecha, std::move(*q));
  }
  return mes;
}

std::expected<void, std::string> publicar_cotizaciones_sunat(db::Pool& pool, const CotizacionesMes& cotizaciones) {
  nlohmann::json lista = nlohmann::json::array();
  for (const auto& [_, q] : cotizaciones)
    lista.push_back({{"fecha", q.fecha}, {"compra", q.compra}, {"venta", q.venta}, {"fuente", q.fuente}});
  auto c = pool.tomar();
  if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
  auto r = (*c)->ejecutar(
      "INSERT INTO public.cotizaciones_sunat (fecha, compra, venta) "
      "SELECT fecha, compra, venta FROM jsonb_to_recordset($1) AS x(fecha date, compra numeric, venta numeric) "
      "ON CONFLICT (fecha) DO NOTHING",
      db::Param::jsonb(lista.dump()));
  if (!r) return std::unexpected(db::mensaje_de_error(r.error()));
  return {};
}

}  // namespace zulk::cambios
