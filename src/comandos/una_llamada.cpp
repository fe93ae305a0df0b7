// One statement per command on the session's pool.
#include "comandos/una_llamada.hpp"

#include <optional>
#include <string>

#include "comandos/sesion.hpp"
#include "db/error.hpp"
#include "db/pool.hpp"

namespace zulk::comandos {

Resultado una_llamada(app::AppState& estado, std::string_view sql, std::span<const db::Param> params,
                      Devuelve devuelve) {
  auto pool = pool_de_sesion(estado);
  if (!pool) return fallo(pool.error());
  auto c = (*pool)->tomar();
  if (!c) return fallo(db::mensaje_de_error(c.error()));
  auto r = (*c)->ejecutar_con(sql, params);
  if (!r) return fallo(db::mensaje_de_error(r.error()));
  const auto v = r->filas() > 0 ? r->valor(0, 0) : std::nullopt;
  if (devuelve == Devuelve::nada || !v) return TextoJson::nulo();
  switch (devuelve) {
    case Devuelve::entero:
    case Devuelve::json: return TextoJson{std::string(*v)};  // already JSON text
    case Devuelve::texto_json: return TextoJson::cadena(*v);
    case Devuelve::nada: break;
  }
  return TextoJson::nulo();
}

db::Param como_jsonb(const Json& j) { return db::Param::jsonb(j.dump()); }
db::Param como_texto(const Json& j) { return db::Param(j.dump()); }

}  // namespace zulk::comandos
