// Registers the SIRE commands. Credentials travel to the server through the sealed relay
// only; the database tells whether a company has them. The preliminary register, the regime
// controls, the archive, the monthly control and the dossier are the database's rules; files
// are read and checked here, within their limits.
#include "sire/comandos.hpp"

#include <future>

#include <fmt/format.h>

#include "comandos/argumentos.hpp"
#include "comandos/sesion.hpp"
#include "comandos/una_llamada.hpp"
#include "comun/ascii.hpp"
#include "comun/borrar.hpp"
#include "comun/soltar.hpp"
#include "db/conexion.hpp"
#include "db/error.hpp"
#include "db/pool.hpp"
#include "sire/archivo.hpp"
#include "sire/credenciales.hpp"
#include "sire/definitivos.hpp"
#include "sire/nombres.hpp"
#include "sire/pedido.hpp"
#include "sire/preliminar.hpp"
#include "sire/vista_previa.hpp"

namespace zulk::sire {

namespace {

using comandos::Contexto;
using comandos::Consulta;
using comandos::Credenciales;
using comandos::Parte;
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
  // get_ref reaches the string stored inside the value, so the wipe happens in place and not on a
  // copy. Arrays and objects are walked down to their leaves: in {"a": ["x", 3]} only "x" is
  // wiped, while the key "a" and the number stay.
  if (j.is_string()) comun::borrar(j.get_ref<std::string&>());
  else if (j.is_structured())
    for (auto& v : j) borrar_textos(v);
}

// The server's answer handed to the page as it came.
Resultado por_el_servidor(Contexto& ctx, const std::string& ruc, const Json& carga) {
  auto pool = comandos::pool_de_sesion(*ctx.estado);
  if (!pool) return fallo(pool.error());
  // The action is fixed to "descargar"; what is being asked for shows only in the keys of the
  // payload, "cpe" or "casillas" for the two commands that come through here.
  auto r = pedido_sire(**pool, ruc, "descargar", carga);
  if (!r) return fallo(std::move(r.error()));
  return TextoJson{std::move(*r)};
}

// The steps of archivar_sire after its arguments, in the order their messages come.
std::expected<void, std::string> archivar(db::Pool& pool, const Periodo& periodo, Libro libro,
                                          const std::string& anterior, std::optional<Parte> archivo,
                                          const std::optional<std::string>& constancia) {
  // The version text is turned into a number before a connection is taken or the server is asked,
  // so a screen with an unusable version costs nothing. The number itself is used only at the end,
  // as $9 of sire_archivar.
  const auto previo = numero_de_version(anterior);
  if (!previo) return std::unexpected(std::string("Actualiza el control mensual"));
  // Of the month's control only whether it is closed and the accounting currency.
  std::string control;
  {
    // This connection's scope ends with the block, ahead of the server request and the reading of
    // the files, which can take long. The save below takes another one from the pool.
    auto c = pool.tomar();
    if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
    auto r = (*c)->ejecutar("SELECT public.sire_cabecera($1,$2,$3)::text", periodo.ruc, periodo.ejercicio, periodo.mes);
    if (!r) return std::unexpected(db::mensaje_de_error(r.error()));
    control = r->texto(0, 0);
  }
  const Json mes = Json::parse(control, nullptr, false);
  // The parse is told not to throw, so text that is not JSON gives a value that is no object and
  // stops here. Only an explicit false lets the month through: a missing "cerrado" defaults to
  // null, which differs from false and is refused just like true.
  if (!mes.is_object() || mes.value("cerrado", Json()) != false)
    return std::unexpected(std::string("Abre o reabre el mes de trabajo antes de cargar archivos"));
  // A currency that is missing or is not a string becomes an empty text instead of an exception
  // from get. The presence of constancia carries over unchanged, and the same query later drives
  // the name check, the server request and the reading of the file.
  const Consulta consulta{comun::aaaamm(periodo.ejercicio, periodo.mes), libro,
                          mes.contains("moneda") && mes["moneda"].is_string() ? mes["moneda"].get<std::string>() : "",
                          constancia};
  // Called here only for its failure, so a query that it refuses ends before anything is
  // downloaded or parsed.
  if (auto r = nombre_registro_sire(consulta, periodo.ruc); !r) return r;

  std::vector<Parte> partes;
  const bool subido = archivo.has_value();
  if (subido) {
    // An upload becomes a list of one part, the same shape the server's answer is read into, so
    // everything after this branch handles both sources alike. The flag was taken beforehand and
    // still tells them apart for the reader and for the stored origin.
    partes.push_back(Parte{std::move(archivo->nombre), std::move(archivo->contenido), ""});
  } else {
    // The query is written out and parsed again to get a Json payload, so the request carries the
    // fields under the same names as the written Consulta.
    auto r = pedido_sire(pool, periodo.ruc, "descargar", Json::parse(comandos::escribir_texto(consulta)));
    if (!r) return std::unexpected(std::move(r.error()));
    auto leidas = comandos::leer_texto<std::vector<Parte>>(*r);
    // An answer that does not read as a list of parts is reported as a server in need of an
    // update, apart from the errors of the request itself.
    if (!leidas) return std::unexpected(std::string("Actualiza el servidor de Zulk para descargar registros"));
    partes = std::move(*leidas);
  }
  // The parts' text is written while the register is read from them: both only read the parts.
  auto texto_partes = std::async(std::launch::async, [&partes] { return comandos::escribir_texto(partes); });
  auto registro = leer_archivo_control(consulta, periodo.ruc, partes, subido);
  // Leaving here is sound while the writer still runs: a future from std::async waits for its task
  // when destroyed, and it is destroyed before the parts, which were declared earlier. Keep that
  // order of declaration, and change nothing in the parts until get() has returned.
  if (!registro) return std::unexpected(std::move(registro.error()));
  // Reading can succeed and still yield no register; the parameter then stays SQL null and the
  // parts are archived without parsed data.
  db::Param datos(std::nullopt);
  if (*registro) {
    // The text has to be written before the next line moves the register away.
    datos = db::Param::jsonb(texto_archivado(**registro));
    comun::soltar_aparte(std::move(**registro));
  }

  auto c = pool.tomar();
  if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
  // The order follows $1 to $9 of the statement. A present constancia stores the kind
  // "constancia", otherwise "registro"; the origin is "Archivo" for an upload and "SUNAT" for a
  // download. get() waits for the parts' text, rethrows any exception from writing it, and may be
  // called only once.
  const db::Param p[] = {periodo.ruc,
                         periodo.ejercicio,
                         periodo.mes,
                         nombre_libro(libro),
                         constancia ? "constancia" : "registro",
                         subido ? "Archivo" : "SUNAT",
                         db::Param::jsonb(texto_partes.get()),
                         std::move(datos),
                         *previo};
  auto r = (*c)->ejecutar_con("SELECT public.sire_archivar($1,$2,$3,$4,$5,$6,$7,$8,$9::bigint)", p);
  if (!r) return std::unexpected(db::mensaje_de_error(r.error()));
  return {};
}

}  // namespace

// Each handler first binds its arguments from the call, where the key is the page's spelling
// (soloLectura) and the local is the C++ one (solo_lectura). Failures go back through fallo as a
// message, and a command with nothing to report answers null or uses Devuelve::nada. The names
// given to agregar are what callers use, so renaming one breaks them.
void registrar_comandos(comandos::Tabla& tabla) {
  tabla.agregar("sire_configurada", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(empresa, ctx.llamada, "empresa", std::string);
    auto pool = comandos::pool_de_sesion(*ctx.estado);
    if (!pool) return fallo(pool.error());
    auto c = (*pool)->tomar();
    if (!c) return fallo(db::mensaje_de_error(c.error()));
    auto r = (*c)->ejecutar("SELECT public.sire_configurada($1)", empresa);
    if (!r) return fallo(db::mensaje_de_error(r.error()));
    // PostgreSQL writes a true boolean as "t", which is not JSON, so it is translated here; any
    // other text answers false.
    return TextoJson{r->texto(0, 0) == "t" ? "true" : "false"};
  });

  tabla.agregar("gestionar_sire", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(empresa, ctx.llamada, "empresa", std::string);
    ZULK_ARGUMENTO(accion, ctx.llamada, "accion", std::string);
    ZULK_ARGUMENTO(credenciales, ctx.llamada, "credenciales", std::optional<Credenciales>);
    // The payload has to be built before the next line wipes the credentials it is made from.
    // Without credentials it stays a JSON null.
    Json carga = credenciales ? Json::parse(comandos::escribir_texto(*credenciales)) : Json();
    if (credenciales) borrar(*credenciales);
    // The action is passed on to the server as it came, so it is held to these three words before
    // a request is made.
    if (accion != "ver" && accion != "guardar" && accion != "eliminar") return fallo("Operación no permitida");
    auto pool = comandos::pool_de_sesion(*ctx.estado);
    if (!pool) return fallo(pool.error());
    auto r = pedido_sire(**pool, empresa, accion, carga);
    // Wiped before the result is looked at, so a failed request clears the payload just as a
    // successful one does.
    borrar_textos(carga);
    if (!r) return fallo(std::move(r.error()));
    return TextoJson{std::move(*r)};
  });

  // The preliminary register and the regime controls; their rules and messages are the database's.
  tabla.agregar("panel_sire", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(libro, ctx.llamada, "libro", Libro);
    ZULK_ARGUMENTO(solo_lectura, ctx.llamada, "soloLectura", std::optional<bool>);
    // Both statements below take the same four parameters in the same order, so one array serves
    // either. A call without soloLectura counts as false and runs sire_panel.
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
    // The version was already read as a Uuid and travels as text, hence the cast in the statement.
    // An absent cambio is sent as SQL null, which the database can tell from a JSON value.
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
    // Only a file that was read without error goes on to be saved; otherwise its message is
    // returned and guardar_propuesta is not called. The save is given the version compared above.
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
    // The signature and the decisions are handed on without being looked into here; an error comes
    // back with its own message, and success answers null.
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

  // A month's proposal: obtained, previewed against the intake and kept for its import.
  tabla.agregar("consultar_sire", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(credenciales, ctx.llamada, "credenciales", std::optional<Credenciales>);
    ZULK_ARGUMENTO(libro, ctx.llamada, "libro", Libro);
    ZULK_ARGUMENTO(por_fechas, ctx.llamada, "porFechas", std::optional<bool>);
    ZULK_ARGUMENTO(contenido, ctx.llamada, "contenido", std::optional<std::string>);
    // The credentials are moved into the query, so from here on it is the query's copy that has to
    // be wiped, as the early return for a missing pool does. After that, consultar_sire receives
    // the whole query by move.
    ConsultaPropuesta consulta{std::move(periodo), std::move(credenciales), libro, por_fechas.value_or(false),
                               std::move(contenido)};
    auto pool = comandos::pool_de_sesion(*ctx.estado);
    if (!pool) {
      if (consulta.credenciales) borrar(*consulta.credenciales);
      return fallo(pool.error());
    }
    auto r = consultar_sire(*ctx.estado, **pool, std::move(consulta));
    if (!r) return fallo(std::move(r.error()));
    return TextoJson{std::move(*r)};
  });

  tabla.agregar("confirmar_sire", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(id, ctx.llamada, "id", plataforma::Uuid);
    ZULK_ARGUMENTO(indices, ctx.llamada, "indices", std::vector<std::uint64_t>);
    auto r = confirmar_sire(*ctx.estado, periodo, id, indices);
    if (!r) return fallo(std::move(r.error()));
    // The number is written as bare digits, which are already valid JSON: 12 reaches the page as
    // 12, not as a string.
    return TextoJson{std::to_string(*r)};
  });

  // Definitive registers and constancias, uploaded or downloaded by the server.
  tabla.agregar("archivar_sire", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(libro, ctx.llamada, "libro", Libro);
    ZULK_ARGUMENTO(anterior, ctx.llamada, "anterior", std::string);
    ZULK_ARGUMENTO(archivo, ctx.llamada, "archivo", std::optional<Parte>);
    ZULK_ARGUMENTO(constancia, ctx.llamada, "constancia", std::optional<std::string>);
    auto pool = comandos::pool_de_sesion(*ctx.estado);
    if (!pool) return fallo(pool.error());
    // Whether archivo is present decides the source: with it the uploaded file is archived,
    // without it the server is asked for the register. It is moved because its contents can be
    // large.
    if (auto r = archivar(**pool, periodo, libro, anterior, std::move(archivo), constancia); !r)
      return fallo(std::move(r.error()));
    return TextoJson::nulo();
  });

  tabla.agregar("recuperar_sire", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(id, ctx.llamada, "id", std::string);
    // The id arrives as text and must read as a version number before the database is asked; the
    // statement then takes it as bigint.
    const auto numero = numero_de_version(id);
    if (!numero) return fallo("Archivo inválido");
    const db::Param p[] = {periodo.ruc, periodo.ejercicio, periodo.mes, *numero};
    auto r = una_llamada(*ctx.estado, "SELECT public.sire_recuperar($1,$2,$3,$4::bigint)", p, Devuelve::json);
    // A version of another company or month is none of this one's.
    if (r && r->texto() == "null") return fallo("Archivo no disponible en este período");
    return r;
  });

  // The monthly control and the internal close.
  tabla.agregar("control_sire", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    const db::Param p[] = {periodo.ruc, periodo.ejercicio, periodo.mes};
    return una_llamada(*ctx.estado, "SELECT public.sire_control($1,$2,$3)", p, Devuelve::json);
  });

  tabla.agregar("cierre_sire", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(cerrar, ctx.llamada, "cerrar", bool);
    ZULK_ARGUMENTO(firma, ctx.llamada, "firma", std::string);
    ZULK_ARGUMENTO(motivo, ctx.llamada, "motivo", std::string);
    // Both values of cerrar go to the same database function as $4, together with the signature
    // and the reason, so the rules for either direction are found there.
    const db::Param p[] = {periodo.ruc, periodo.ejercicio, periodo.mes, cerrar, firma, motivo};
    return una_llamada(*ctx.estado, "SELECT public.sire_cerrar($1,$2,$3,$4,$5,$6)", p, Devuelve::nada);
  });

  // The month's dossier of reviews.
  tabla.agregar("expediente_sire", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    const db::Param p[] = {periodo.ruc, periodo.ejercicio, periodo.mes};
    return una_llamada(*ctx.estado, "SELECT public.sire_carpeta($1,$2,$3)", p, Devuelve::json);
  });

  tabla.agregar("version_sire", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(clase, ctx.llamada, "clase", std::string);
    ZULK_ARGUMENTO(id, ctx.llamada, "id", std::string);
    // Only the id is checked here; clase is passed on as it came. Unlike recuperar_sire, a null
    // result is not turned into an error but handed to the page.
    const auto numero = numero_de_version(id);
    if (!numero) return fallo("Versión inválida");
    const db::Param p[] = {periodo.ruc, periodo.ejercicio, periodo.mes, clase, *numero};
    return una_llamada(*ctx.estado, "SELECT public.sire_version_leer($1,$2,$3,$4,$5::bigint)", p, Devuelve::json);
  });

  tabla.agregar("guardar_revision_sire", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(clase, ctx.llamada, "clase", std::string);
    ZULK_ARGUMENTO(anterior, ctx.llamada, "anterior", std::string);
    ZULK_ARGUMENTO(filas, ctx.llamada, "filas", Json);
    ZULK_ARGUMENTO(motivo, ctx.llamada, "motivo", std::string);
    // Here anterior goes on as plain text with no cast, while archivar_sire turns its own into a
    // number first. The rows are sent as jsonb without being examined.
    const db::Param p[] = {periodo.ruc, periodo.ejercicio, periodo.mes, clase, anterior, comandos::como_jsonb(filas),
                           motivo};
    return una_llamada(*ctx.estado, "SELECT public.sire_revision_guardar($1,$2,$3,$4,$5,$6,$7)", p, Devuelve::nada);
  });

  // Asked of SUNAT by the server, which alone holds the company's credentials.
  tabla.agregar("estado_cpe_sire", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    ZULK_ARGUMENTO(documento, ctx.llamada, "documento", plataforma::Uuid);
    // The payload names the document and its month, and no credentials are added to it. Lists of
    // pairs that start with a string become a JSON object, so this is one object with the keys
    // cpe, anio and mes.
    return por_el_servidor(ctx, periodo.ruc,
                           {{"cpe", documento.texto()}, {"anio", periodo.ejercicio}, {"mes", periodo.mes}});
  });

  tabla.agregar("reporte_casillas_sire", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", Periodo);
    // The double braces matter: with one pair of braces the Json would be an array of two strings,
    // and not an object with the key casillas.
    return por_el_servidor(ctx, periodo.ruc, {{"casillas", comun::aaaamm(periodo.ejercicio, periodo.mes)}});
  });
}

}  // namespace zulk::sire
