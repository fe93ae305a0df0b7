// Registers the tax-document commands: each decodes its arguments, takes the session's pool
// and runs one statement; the rules and messages are the database's.
#include "documentos/comandos.hpp"

#include <optional>
#include <string>

#include "comandos/argumentos.hpp"
#include "comandos/sesion.hpp"
#include "comandos/una_llamada.hpp"
#include "documentos/recepcion.hpp"
#include "plataforma/uuid.hpp"

namespace zulk::documentos {

using comandos::Contexto;
using comandos::Json;
using comandos::Libro;
using comandos::nombre_libro;
using comandos::Periodo;
using comandos::Devuelve;
using comandos::Resultado;
using comandos::una_llamada;

void registrar_comandos(comandos::Tabla& tabla) {
  tabla.agregar("guardar_documento", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(documento, ctx.llamada, "documento", Json);
    auto pool = comandos::pool_de_sesion(*ctx.estado);
    if (!pool) return comandos::fallo(pool.error());
    auto razones = recibir_documentos(**pool, periodo, "Manual", Json::array({documento}), true, Libro::RCE);
    if (!razones) return comandos::fallo(razones.error());
    if (razones->is_array() && !razones->empty() && razones->front().is_string())
      return comandos::fallo("Compra duplicada. " + razones->front().get<std::string>());
    return comandos::TextoJson::nulo();
  });

  tabla.agregar("listar_documentos", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(libro, ctx.llamada, "libro", std::optional<Libro>);
    const db::Param p[] = {periodo.ruc, periodo.ejercicio, periodo.mes, comandos::codigo_registro(libro.value_or(Libro::RCE))};
    return una_llamada(*ctx.estado, "SELECT public.bandeja_documental($1,$2,$3,$4)", p, Devuelve::json);
  });

  tabla.agregar("retirar_documento", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(empresa, ctx.llamada, "empresa", std::string);
    ZULK_ARGUMENTO(id, ctx.llamada, "id", plataforma::Uuid);
    const db::Param p[] = {empresa, id.texto()};
    return una_llamada(*ctx.estado, "SELECT public.retirar_documento($1,$2::uuid)", p, Devuelve::nada);
  });

  // Batch posting, its history and its reversal.
  tabla.agregar("contabilizar_lote", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(libro, ctx.llamada, "libro", Libro);
    ZULK_ARGUMENTO(lote, ctx.llamada, "lote", plataforma::Uuid);
    ZULK_ARGUMENTO(filas, ctx.llamada, "filas", Json);
    const db::Param p[] = {periodo.ruc, periodo.ejercicio, periodo.mes, nombre_libro(libro), lote.texto(),
                           comandos::como_jsonb(filas)};
    return una_llamada(*ctx.estado, "SELECT public.contabilizar_lote($1,$2,$3,$4,$5::uuid,$6)", p, Devuelve::entero);
  });

  tabla.agregar("historial_lotes", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(libro, ctx.llamada, "libro", Libro);
    const db::Param p[] = {periodo.ruc, periodo.ejercicio, periodo.mes, nombre_libro(libro)};
    return una_llamada(*ctx.estado, "SELECT public.historial_lotes($1,$2,$3,$4)", p, Devuelve::json);
  });

  tabla.agregar("revertir_lote", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(lote, ctx.llamada, "lote", plataforma::Uuid);
    ZULK_ARGUMENTO(motivo, ctx.llamada, "motivo", std::string);
    const db::Param p[] = {periodo.ruc, periodo.ejercicio, periodo.mes, lote.texto(), motivo};
    return una_llamada(*ctx.estado, "SELECT public.revertir_lote($1,$2,$3,$4::uuid,$5)", p, Devuelve::nada);
  });
}

}  // namespace zulk::documentos
