// Registers `guardar_reporte` and `carpeta_exportacion`. Each command already runs on a
// thread of its own, so the dialog and file work run there; a throw stands for the
// abnormal end of that work and gets its own message.
#include "reportes/comandos.hpp"

#include <exception>
#include <filesystem>
#include <mutex>

#include "comandos/argumentos.hpp"
#include "plataforma/dialogos.hpp"
#include "reportes/carpeta.hpp"
#include "reportes/guardados.hpp"
#include "reportes/guardar.hpp"

namespace zulk::reportes {

namespace {

using comandos::Contexto;
using comandos::fallo;
using comandos::Json;
using comandos::Resultado;
using comandos::TextoJson;

TextoJson texto_o_nulo(const std::optional<std::string>& v) { return v ? TextoJson::de(Json(*v)) : TextoJson::nulo(); }

TextoJson ruta_o_nulo(const std::optional<std::filesystem::path>& r) {
  return texto_o_nulo(r ? std::optional(r->string()) : std::nullopt);
}

bool marcada(const comandos::Llamada& l, std::string_view cabecera) {
  const auto* v = l.cabecera(cabecera);
  return v && *v == "1";
}

// A further piece of a save begun with `x-reporte-sigue`; without it again, the last one.
Resultado continuar_guardado(Contexto& ctx, const std::string& id, const std::filesystem::path& preferencia) {
  auto& guardados = Guardados::del_proceso();
  const auto abierto = guardados.tomar(id, preferencia);
  if (!abierto) return fallo("El guardado del reporte ya no está abierto.");
  std::lock_guard lock(abierto->m);
  if (marcada(ctx.llamada, "x-reporte-abandonar")) {
    guardados.cerrar(id);
    return TextoJson::nulo();
  }
  auto& dialogos = *plataforma::dialogos();
  const auto seguido = seguir_guardado(abierto->valor, ctx.llamada.cuerpo, dialogos);
  if (!seguido || !*seguido) {
    guardados.cerrar(id);
    if (!seguido) return fallo(seguido.error());
    return TextoJson::nulo();
  }
  if (marcada(ctx.llamada, "x-reporte-sigue")) return TextoJson::nulo();
  const auto guardado = terminar_guardado(abierto->valor, dialogos);
  guardados.cerrar(id);
  if (!guardado) return fallo(guardado.error());
  return ruta_o_nulo(*guardado);
}

// The file as the body and its name in `x-reporte`: the whole file, the saved path as the
// answer. With `x-reporte-sigue: 1` the body is the first piece and the answer the save's id,
// which the next pieces carry in `x-reporte-guardado`.
Resultado guardar_reporte(Contexto& ctx) {
  const auto preferencia = ruta_preferencia_exportacion(ctx.app, *ctx.estado);
  if (!preferencia) return fallo(preferencia.error());
  try {
    if (const auto* id = ctx.llamada.cabecera("x-reporte-guardado")) {
      if (ctx.llamada.argumentos) return fallo("No se recibió el archivo.");
      return continuar_guardado(ctx, *id, *preferencia);
    }
    const auto nombre = nombre_de_cabecera(ctx.llamada.cabecera("x-reporte"));
    if (!nombre) return fallo(nombre.error());
    if (ctx.llamada.argumentos) return fallo("No se recibió el archivo.");
    const std::string_view bytes = ctx.llamada.cuerpo;
    const auto extension = validar_nombre_reporte(*nombre, bytes);
    if (!extension) return fallo(extension.error());
    auto& dialogos = *plataforma::dialogos();
    if (!marcada(ctx.llamada, "x-reporte-sigue")) {
      const auto guardado = guardar_archivo_reporte(*preferencia, *nombre, *extension, bytes, dialogos);
      if (!guardado) return fallo(guardado.error());
      return ruta_o_nulo(*guardado);
    }
    auto abierto = abrir_guardado(*preferencia, *nombre, *extension, dialogos);
    if (!abierto) return fallo(abierto.error());
    if (!*abierto) return TextoJson::nulo();
    const auto seguido = seguir_guardado(**abierto, bytes, dialogos);
    if (!seguido) return fallo(seguido.error());
    if (!*seguido) return TextoJson::nulo();
    return TextoJson::de(Json(Guardados::del_proceso().abrir(std::move(**abierto), *preferencia)));
  } catch (const std::exception&) {
    return fallo("No se pudo guardar el reporte.");
  }
}

Resultado carpeta_exportacion(Contexto& ctx) {
  ZULK_ARGUMENTO(accion, ctx.llamada, "accion", std::string);
  const auto preferencia = ruta_preferencia_exportacion(ctx.app, *ctx.estado);
  if (!preferencia) return fallo(preferencia.error());
  try {
    const auto carpeta = operar_carpeta_exportacion(accion, *preferencia, *plataforma::dialogos());
    if (!carpeta) return fallo(carpeta.error());
    return texto_o_nulo(*carpeta);
  } catch (const std::exception&) {
    return fallo("No se pudo configurar la carpeta.");
  }
}

}  // namespace

void registrar_comandos(comandos::Tabla& tabla) {
  tabla.agregar("guardar_reporte", guardar_reporte);
  tabla.agregar("carpeta_exportacion", carpeta_exportacion);
}

}  // namespace zulk::reportes
