// Registers the SIRE commands. Credentials travel to the server through the sealed relay
// only; the database tells whether a company has them. The preliminary register and the
// regime controls are the database's rules; a proposal file is read here, within its limits.
#include "sire/comandos.hpp"

#include "comandos/argumentos.hpp"
#include "comandos/sesion.hpp"
#include "comandos/una_llamada.hpp"
#include "comun/borrar.hpp"
#include "db/error.hpp"
#include "db/pool.hpp"
#include "sire/archivo.hpp"
#include "sire/credenciales.hpp"
#include "sire/pedido.hpp"
#include "sire/preliminar.hpp"

namespace zulk::sire {

namespace {

using comandos::Contexto;
using comandos::Credenciales;
using comandos::fallo;
using comandos::Resultado;
using comandos::Devuelve;
using comandos::Libro;
using comandos::nombre_libro;
using comandos::Periodo;
using comandos::TextoJson;
using comandos::una_llamada;

// Every text of the payload wiped once it is sealed.
void borrar_textos(Json& j) {
  if (j.is_string()) comun::borrar(j.get_ref<std::string&>());
  else if (j.is_structured())
    for (auto& v : j) borrar_textos(v);
}

}  // namespace

void registrar_comandos(comandos::Tabla& tabla) {
  tabla.agregar("sire_configurada", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(empresa, ctx.llamada, "empresa", std::string);
    auto pool = comandos::pool_de_sesion(*ctx.estado);
    if (!pool) return fallo(pool.error());
    auto c = (*pool)->tomar();
    if (!c) return fallo(db::mensaje_de_error(c.error()));
    auto r = (*c)->ejecutar("SELECT public.sire_configurada($1)", empresa);
    if (!r) return fallo(db::mensaje_de_error(r.error()));
    return TextoJson{r->texto(0, 0) == "t" ? "true" : "false"};
  });

  tabla.agregar("gestionar_sire", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(empresa, ctx.llamada, "empresa", std::string);
    ZULK_ARGUMENTO(accion, ctx.llamada, "accion", std::string);
    ZULK_ARGUMENTO(credenciales, ctx.llamada, "credenciales", std::optional<Credenciales>);
    Json carga = credenciales ? Json::parse(comandos::escribir_texto(*credenciales)) : Json();
    if (credenciales) borrar(*credenciales);
    if (accion != "ver" && accion != "guardar" && accion != "eliminar") return fallo("Operación no permitida");
    auto pool = comandos::pool_de_sesion(*ctx.estado);
    if (!pool) return fallo(pool.error());
    auto r = pedido_sire(**pool, empresa, accion, carga);
    borrar_textos(carga);
    if (!r) return fallo(std::move(r.error()));
    return TextoJson{std::move(*r)};
  });

  // The preliminary register and the regime controls; their rules and messages are the database's.
  tabla.agregar("panel_sire", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(libro, ctx.llamada, "libro", Libro);
    ZULK_ARGUMENTO(solo_lectura, ctx.llamada, "soloLectura", std::optional<bool>);
    const db::Param p[] = {periodo.ruc, periodo.ejercicio, periodo.mes, nombre_libro(libro)};
    // Read-only, the month's row is never created (the notification bell reads months nobody opened).
    return una_llamada(*ctx.estado,
                       solo_lectura.value_or(false) ? "SELECT public.sire_panel_lectura($1,$2,$3,$4)"
                                                    : "SELECT public.sire_panel($1,$2,$3,$4)",
                       p, Devuelve::json);
  });

  tabla.agregar("editar_preliminar", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(libro, ctx.llamada, "libro", Libro);
    ZULK_ARGUMENTO(version, ctx.llamada, "version", plataforma::Uuid);
    ZULK_ARGUMENTO(llave, ctx.llamada, "llave", std::string);
    ZULK_ARGUMENTO(cambio, ctx.llamada, "cambio", std::optional<Json>);
    const db::Param p[] = {periodo.ruc, periodo.ejercicio, periodo.mes, nombre_libro(libro), version.texto(), llave,
                           cambio ? comandos::como_jsonb(*cambio) : db::Param(std::nullopt)};
    return una_llamada(*ctx.estado, "SELECT public.sire_editar($1,$2,$3,$4,$5::uuid,$6,$7)", p, Devuelve::texto_json);
  });

  tabla.agregar("archivo_propuesta", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(libro, ctx.llamada, "libro", Libro);
    ZULK_ARGUMENTO(anterior, ctx.llamada, "anterior", plataforma::Uuid);
    ZULK_ARGUMENTO(contenido, ctx.llamada, "contenido", std::string);
    auto pool = comandos::pool_de_sesion(*ctx.estado);
    if (!pool) return fallo(pool.error());
    // A stale screen reads nothing.
    auto version = version_preliminar(**pool, periodo, libro);
    if (!version) return fallo(std::move(version.error()));
    if (*version != anterior.texto()) return fallo("Actualiza la revisión antes de cargar la propuesta");
    auto propuesta = leer_propuesta_subida(periodo, libro, contenido);
    if (!propuesta) return fallo(std::move(propuesta.error()));
    if (auto r = guardar_propuesta(**pool, periodo, libro, "Archivo", *propuesta, *version); !r)
      return fallo(std::move(r.error()));
    return TextoJson::nulo();
  });

  tabla.agregar("revisar_redondeos", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(libro, ctx.llamada, "libro", Libro);
    ZULK_ARGUMENTO(firma, ctx.llamada, "firma", std::string);
    ZULK_ARGUMENTO(decisiones, ctx.llamada, "decisiones", std::vector<Json>);
    auto pool = comandos::pool_de_sesion(*ctx.estado);
    if (!pool) return fallo(pool.error());
    if (auto r = sire::revisar_redondeos(**pool, periodo, libro, firma, decisiones); !r) return fallo(std::move(r.error()));
    return TextoJson::nulo();
  });

  tabla.agregar("guardar_regimenes", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(libro, ctx.llamada, "libro", Libro);
    ZULK_ARGUMENTO(documento, ctx.llamada, "documento", plataforma::Uuid);
    ZULK_ARGUMENTO(anterior, ctx.llamada, "anterior", std::optional<plataforma::Uuid>);
    ZULK_ARGUMENTO(movimientos, ctx.llamada, "movimientos", Json);
    ZULK_ARGUMENTO(motivo, ctx.llamada, "motivo", std::string);
    const db::Param p[] = {periodo.ruc,
                           periodo.ejercicio,
                           periodo.mes,
                           nombre_libro(libro),
                           documento.texto(),
                           anterior ? db::Param(anterior->texto()) : db::Param(std::nullopt),
                           comandos::como_jsonb(movimientos),
                           motivo};
    return una_llamada(*ctx.estado, "SELECT public.sire_regimen_guardar($1,$2,$3,$4,$5::uuid,$6::uuid,$7,$8)", p,
                       Devuelve::nada);
  });
}

}  // namespace zulk::sire
