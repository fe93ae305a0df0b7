// The pending-case commands decode their arguments and run one statement on the session's
// pool; the rules and messages are the database's.
#include "migracion/pendientes.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "comandos/argumentos.hpp"
#include "comandos/una_llamada.hpp"
#include "plataforma/uuid.hpp"

namespace zulk::migracion {

using comandos::Contexto;
using comandos::Devuelve;
using comandos::Json;
using comandos::Resultado;
using comandos::una_llamada;

void registrar_pendientes(comandos::Tabla& tabla) {
  tabla.agregar("bandeja_migracion", [](Contexto& ctx) -> Resultado {
    return una_llamada(*ctx.estado, "SELECT public.bandeja_migracion()", {}, Devuelve::json);
  });

  tabla.agregar("plan_pendiente", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(ruc, ctx.llamada, "ruc", std::string);
    ZULK_ARGUMENTO(ejercicio, ctx.llamada, "ejercicio", std::int32_t);
    ZULK_ARGUMENTO(mes, ctx.llamada, "mes", std::int32_t);
    const db::Param p[] = {ruc, ejercicio, mes};
    return una_llamada(*ctx.estado, "SELECT public.plan_pendiente($1,$2,$3)", p, Devuelve::json);
  });

  tabla.agregar("corregir_migracion", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(ruc, ctx.llamada, "ruc", std::string);
    ZULK_ARGUMENTO(ejercicio, ctx.llamada, "ejercicio", std::int32_t);
    ZULK_ARGUMENTO(mes, ctx.llamada, "mes", std::int32_t);
    ZULK_ARGUMENTO(caso, ctx.llamada, "caso", plataforma::Uuid);
    ZULK_ARGUMENTO(datos, ctx.llamada, "datos", Json);
    const db::Param p[] = {ruc, ejercicio, mes, caso.texto(), comandos::como_jsonb(datos)};
    return una_llamada(*ctx.estado, "SELECT public.corregir_migracion($1,$2,$3,$4::uuid,$5)", p, Devuelve::entero);
  });

  tabla.agregar("alertas_zulk", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(ruc, ctx.llamada, "ruc", std::optional<std::string>);
    ZULK_ARGUMENTO(ejercicio, ctx.llamada, "ejercicio", std::optional<std::int32_t>);
    ZULK_ARGUMENTO(mes, ctx.llamada, "mes", std::optional<std::int32_t>);
    const db::Param p[] = {ruc, ejercicio, mes};
    return una_llamada(*ctx.estado, "SELECT public.alertas_zulk($1::text,$2::integer,$3::integer)", p, Devuelve::json);
  });
}

}  // namespace zulk::migracion
