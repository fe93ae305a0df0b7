// `reportes_periodo`: the month statement and, for further months, the per-month books, in one
// REPEATABLE READ, READ ONLY transaction, so that nothing in a package comes from two states of
// the books while other workstations post.
#include "registro/reportes_periodo.hpp"

#include <optional>
#include <vector>

#include "comandos/argumentos.hpp"
#include "comandos/sesion.hpp"
#include "comun/cadena_json.hpp"
#include "db/error.hpp"
#include "db/pool.hpp"
#include "registro/libros_meses.hpp"

namespace zulk::registro {

namespace {

// OFFSET 0 keeps the planner from folding the sub-select into the outer query, which would
// evaluate the journal once for each use of its list. CASE calls the references only when the
// month has vouchers.
constexpr const char* sql_datos_del_mes = R"sql(
SELECT json_build_object(
  'comprobantes', d.comprobantes,
  'referencias', CASE WHEN $4 AND coalesce(json_array_length(d.comprobantes), 0) > 0
                      THEN public.referencias_diario51($1, $2, $3)::json ELSE '[]'::json END,
  'balance', public.balance_comprobacion($1, $2, $3),
  'fuente', public.estados_financieros($1, $2, $3))
FROM (SELECT coalesce(public.consulta_diario($1, $2, $3)::json -> 'comprobantes', '[]'::json) AS comprobantes
      OFFSET 0) d
)sql";

}  // namespace

std::expected<std::string, std::string> datos_del_mes(db::Conexion& conexion, const std::string& ruc,
                                                      std::int32_t ejercicio, std::int32_t mes, bool referencias) {
  const db::Param p[] = {ruc, ejercicio, mes, referencias};
  auto r = conexion.ejecutar_con(sql_datos_del_mes, p);
  if (!r) return std::unexpected(db::mensaje_de_error(r.error()));
  return std::string(r->texto(0, 0));
}

void anadir_miembro(std::string& objeto, std::string_view clave, std::string_view valor) {
  const auto cierre = objeto.find_last_of('}');
  if (cierre == std::string::npos) return;
  std::string miembro = ", ";
  comun::anadir_cadena_json(miembro, clave);
  miembro += " : ";
  miembro += valor;
  objeto.insert(cierre, miembro);
}

void registrar_comandos_periodo(comandos::Tabla& tabla) {
  tabla.agregar("reportes_periodo", [](comandos::Contexto& ctx) -> comandos::Resultado {
    ZULK_ARGUMENTO(ruc, ctx.llamada, "ruc", std::string);
    ZULK_ARGUMENTO(ejercicio, ctx.llamada, "ejercicio", std::int32_t);
    ZULK_ARGUMENTO(mes, ctx.llamada, "mes", std::int32_t);
    ZULK_ARGUMENTO(referencias, ctx.llamada, "referencias", bool);
    ZULK_ARGUMENTO(meses, ctx.llamada, "meses", std::optional<std::vector<std::int32_t>>);
    ZULK_ARGUMENTO(solo_balances, ctx.llamada, "soloBalances", std::optional<bool>);
    auto pool = comandos::pool_de_sesion(*ctx.estado);
    if (!pool) return comandos::fallo(pool.error());
    auto c = (*pool)->tomar();
    if (!c) return comandos::fallo(db::mensaje_de_error(c.error()));
    auto tx = db::Transaccion::instantanea(**c);
    if (!tx) return comandos::fallo(db::mensaje_de_error(tx.error()));
    auto respuesta = datos_del_mes(**c, ruc, ejercicio, mes, referencias);
    if (!respuesta) return comandos::fallo(std::move(respuesta.error()));
    if (meses) {
      const bool balances = solo_balances.value_or(false);
      auto libros = libros_por_mes(**c, ruc, ejercicio, std::move(*meses), std::nullopt, balances);
      if (!libros) return comandos::fallo(std::move(libros.error()));
      anadir_miembro(*respuesta, balances ? "balances" : "libros", *libros);
    }
    if (auto hecho = tx->confirmar(); !hecho) return comandos::fallo(db::mensaje_de_error(hecho.error()));
    return comandos::TextoJson{std::move(*respuesta)};
  });
}

}  // namespace zulk::registro
