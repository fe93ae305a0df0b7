// The preliminary register's statements that the SIRE commands share.
#include "sire/preliminar.hpp"

#include <set>

#include "db/conexion.hpp"
#include "db/error.hpp"

namespace zulk::sire {

namespace {

using comandos::Json;
using comandos::nombre_libro;

std::unexpected<std::string> fallo(std::string texto) { return std::unexpected(std::move(texto)); }

bool en_blanco(const std::string& s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

// What makes a decision a reviewed rounding: an inclusion that keeps the fiscal base, with the
// data to use and a reason.
bool redondeo_admitido(const Json& cambio) {
  if (!cambio.is_object()) return false;
  const auto accion = cambio.find("accion"), conservar = cambio.find("conservarBaseFiscal"),
             datos = cambio.find("datos"), motivo = cambio.find("motivo");
  return accion != cambio.end() && *accion == "incluir" && conservar != cambio.end() && *conservar == true &&
         datos != cambio.end() && datos->is_object() && motivo != cambio.end() && motivo->is_string() &&
         !en_blanco(motivo->get_ref<const std::string&>());
}

}  // namespace

std::expected<std::string, std::string> version_preliminar(db::Pool& pool, const comandos::Periodo& periodo,
                                                           comandos::Libro libro) {
  auto c = pool.tomar();
  if (!c) return fallo(db::mensaje_de_error(c.error()));
  auto r = (*c)->ejecutar("SELECT public.sire_version($1,$2,$3,$4)::text", periodo.ruc, periodo.ejercicio, periodo.mes,
                          nombre_libro(libro));
  if (!r) return fallo(db::mensaje_de_error(r.error()));
  return std::string(r->texto(0, 0));
}

std::expected<void, std::string> guardar_propuesta(db::Pool& pool, const comandos::Periodo& periodo,
                                                   comandos::Libro libro, std::string_view fuente,
                                                   const comandos::Propuesta& propuesta, std::string_view anterior) {
  auto c = pool.tomar();
  if (!c) return fallo(db::mensaje_de_error(c.error()));
  const db::Param p[] = {periodo.ruc, periodo.ejercicio, periodo.mes, nombre_libro(libro), fuente,
                         db::Param::jsonb(texto_guardado(propuesta)), anterior};
  auto r = (*c)->ejecutar_con("SELECT public.sire_foto($1,$2,$3,$4,$5,$6,$7::uuid)", p);
  if (!r) return fallo(db::mensaje_de_error(r.error()));
  return {};
}

std::expected<void, std::string> revisar_redondeos(db::Pool& pool, const comandos::Periodo& periodo,
                                                   comandos::Libro libro, std::string_view firma,
                                                   const std::vector<Json>& decisiones) {
  if (decisiones.empty() || decisiones.size() > maximo_redondeos) return fallo("Selecciona entre 1 y 1000 redondeos");
  auto c = pool.tomar();
  if (!c) return fallo(db::mensaje_de_error(c.error()));
  // Any failure rolls the whole list back: every decision is stored or none.
  auto hecho = db::en_transaccion(**c, [&](db::Conexion& cx) -> std::expected<void, db::ErrorBd> {
    auto panel = cx.ejecutar("SELECT panel->>'firma', panel->>'version' FROM public.sire_panel($1,$2,$3,$4) panel",
                             periodo.ruc, periodo.ejercicio, periodo.mes, nombre_libro(libro));
    if (!panel) return std::unexpected(std::move(panel.error()));
    if (panel->texto(0, 0) != firma)
      return std::unexpected(db::ErrorBd::cliente("Cambió el registro. Actualiza y revisa los redondeos."));
    std::string version(panel->texto(0, 1));
    std::set<std::string> llaves;
    for (const Json& d : decisiones) {
      const auto llave = d.is_object() ? d.find("llave") : d.end();
      if (!d.is_object() || llave == d.end() || !llave->is_string())
        return std::unexpected(db::ErrorBd::cliente("Falta el comprobante"));
      const auto cambio = d.find("cambio");
      if (!llaves.insert(llave->get<std::string>()).second || cambio == d.end() || !redondeo_admitido(*cambio))
        return std::unexpected(db::ErrorBd::cliente("Revisa las decisiones de redondeo"));
      const db::Param p[] = {periodo.ruc, periodo.ejercicio, periodo.mes, nombre_libro(libro), version,
                             llave->get<std::string>(), db::Param::jsonb(cambio->dump())};
      auto nueva = cx.ejecutar_con("SELECT public.sire_editar($1,$2,$3,$4,$5::uuid,$6,$7)::text", p);
      if (!nueva) return std::unexpected(std::move(nueva.error()));
      version = nueva->texto(0, 0);
    }
    return {};
  });
  if (!hecho) return fallo(db::mensaje_de_error(hecho.error()));
  return {};
}

}  // namespace zulk::sire
