// Registers `guardar_reporte` and `carpeta_exportacion`. Each command already runs on a
// thread of its own, so the dialog and file work run there; a throw stands for the
// abnormal end of that work and gets its own message.
#include "reportes/comandos.hpp"

#include <exception>

#include "comandos/argumentos.hpp"
#include "plataforma/dialogos.hpp"
#include "reportes/carpeta.hpp"
#include "reportes/guardar.hpp"

namespace zulk::reportes {

namespace {

using comandos::Contexto;
using comandos::fallo;
using comandos::Json;
using comandos::Resultado;
using comandos::TextoJson;

TextoJson texto_o_nulo(const std::optional<std::string>& v) { return v ? TextoJson::de(Json(*v)) : TextoJson::nulo(); }

Resultado guardar_reporte(Contexto& ctx) {
  const auto preferencia = ruta_preferencia_exportacion(ctx.app, *ctx.estado);
  if (!preferencia) return fallo(preferencia.error());
  const auto nombre = nombre_de_cabecera(ctx.llamada.cabecera("x-reporte"));
  if (!nombre) return fallo(nombre.error());
  if (ctx.llamada.argumentos) return fallo("No se recibió el archivo.");
  const std::string_view bytes = ctx.llamada.cuerpo;
  const auto extension = validar_nombre_reporte(*nombre, bytes);
  if (!extension) return fallo(extension.error());
  try {
    const auto guardado = guardar_archivo_reporte(*preferencia, *nombre, *extension, bytes, *plataforma::dialogos());
    if (!guardado) return fallo(guardado.error());
    return texto_o_nulo(*guardado ? std::optional((*guardado)->string()) : std::nullopt);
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
