// Registers `elegir_carpeta_migracion`, `explorar_migracion`, `revisar_migracion` and
// `confirmar_migracion`, with the pending-case commands. Each command already runs on a
// thread of its own, so the dialog and file work run there; a throw stands for the abnormal
// end of that work and gets its own message. Only the import writes, and it takes the
// operation permit itself.
#include "migracion/comandos.hpp"

#include <exception>

#include "comandos/argumentos.hpp"
#include "comun/utf8.hpp"
#include "db/pool.hpp"
#include "migracion/analisis.hpp"
#include "migracion/carpetas.hpp"
#include "migracion/escritor_json.hpp"
#include "migracion/importacion.hpp"
#include "migracion/pendientes.hpp"
#include "migracion/plan_empresa.hpp"
#include "migracion/plantillas_empresa.hpp"
#include "migracion/referencias_empresa.hpp"
#include "plataforma/dialogos.hpp"
#include "respaldos/guardia.hpp"

namespace zulk::migracion {

namespace {

using comandos::Contexto;
using comandos::fallo;
using comandos::Resultado;
using comandos::TextoJson;

Resultado elegir_carpeta_migracion(Contexto& ctx) {
  ZULK_ARGUMENTO(sistema, ctx.llamada, "sistema", comandos::Sistema);
  (void)sistema;  // one source program: decoded only to be checked
  ZULK_ARGUMENTO(clave, ctx.llamada, "clave", std::string);
  const auto admin = respaldos::exigir_admin_servidor(*ctx.estado);
  if (!admin) return fallo(admin.error());
  try {
    const auto eleccion = plataforma::dialogos()->elegir_carpeta("Elegir carpeta " + clave);
    if (!eleccion) return fallo(eleccion.error());
    if (!*eleccion) return TextoJson::nulo();
    const std::string carpeta = (*eleccion)->string();
    if (auto r = comprobar_carpeta(clave, **eleccion); !r) return fallo(mensaje_de_migracion(r.error()));
    if (!comun::es_utf8(carpeta)) return fallo("path contains invalid UTF-8 characters");
    return TextoJson{texto_json(carpeta)};
  } catch (const std::exception&) {
    return fallo("No se pudo abrir la carpeta.");
  }
}

Resultado explorar_migracion(Contexto& ctx) {
  ZULK_ARGUMENTO(sistema, ctx.llamada, "sistema", comandos::Sistema);
  (void)sistema;
  ZULK_ARGUMENTO(carpetas, ctx.llamada, "carpetas", std::map<std::string, std::string>);
  const auto admin = respaldos::exigir_admin_servidor(*ctx.estado);
  if (!admin) return fallo(admin.error());
  try {
    const auto empresas = explorar_mastercont(carpetas);
    if (!empresas) return fallo(mensaje_de_migracion(empresas.error()));
    std::string texto;
    {
      SalidaTexto s(texto);
      EscritorJson j(s);
      j.lista();
      for (const EmpresaOrigen& e : *empresas) {
        j.objeto();
        j.texto("ruc", e.ruc);
        j.texto("nombre", e.nombre);
        j.clave("ejercicios");
        j.numeros(e.ejercicios);
        j.fin_objeto();
      }
      j.fin_lista();
    }
    return TextoJson{std::move(texto)};
  } catch (const std::exception&) {
    return fallo("No se pudieron leer las carpetas.");
  }
}

Resultado revisar_migracion(Contexto& ctx) {
  ZULK_ARGUMENTO(avance, ctx.llamada, "avance", comandos::Canal);
  ZULK_ARGUMENTO(pedido, ctx.llamada, "pedido", comandos::Pedido);
  const auto admin = respaldos::exigir_admin_servidor(*ctx.estado);
  if (!admin) return fallo(admin.error());
  {
    // Operators may not read the company table: the server's own pool asks.
    auto c = admin->pool_servidor->tomar();
    if (!c) return fallo(mensaje_de_migracion(ErrorMigracion::base(c.error())));
    const auto r = (*c)->ejecutar("SELECT EXISTS(SELECT FROM public.empresas WHERE ruc=$1)", pedido.ruc);
    if (!r) return fallo(mensaje_de_migracion(ErrorMigracion::base(r.error())));
    if (r->texto(0, 0) == "t") return fallo("Ese RUC ya existe en Zulk. Elige otra empresa.");
  }
  try {
    const auto analisis = analizar_copia(pedido, avance);
    if (!analisis) return fallo(analisis.error());
    return TextoJson{texto_vista_previa(analisis->vista)};
  } catch (const std::exception&) {
    return fallo("No se pudo analizar el origen.");
  }
}

// The body only decodes: the import makes every check itself.
Resultado confirmar_migracion(Contexto& ctx) {
  ZULK_ARGUMENTO(avance, ctx.llamada, "avance", comandos::Canal);
  ZULK_ARGUMENTO(pedido, ctx.llamada, "pedido", comandos::Pedido);
  ZULK_ARGUMENTO(huella, ctx.llamada, "huella", std::string);
  ZULK_ARGUMENTO(confirmacion, ctx.llamada, "confirmacion", std::string);
  ZULK_ARGUMENTO(modalidad, ctx.llamada, "modalidad", comandos::Modalidad);
  const auto vista = guardar_migracion(*ctx.estado, avance,
                                       Confirmacion{std::move(pedido), std::move(huella), std::move(confirmacion),
                                                    std::move(modalidad)});
  if (!vista) return fallo(vista.error());
  return TextoJson{texto_vista_previa(*vista)};
}

}  // namespace

void registrar_comandos(comandos::Tabla& tabla) {
  tabla.agregar("elegir_carpeta_migracion", elegir_carpeta_migracion);
  tabla.agregar("explorar_migracion", explorar_migracion);
  tabla.agregar("revisar_migracion", revisar_migracion);
  tabla.agregar("confirmar_migracion", confirmar_migracion);
  registrar_pendientes(tabla);
  registrar_plan_empresa(tabla);
  registrar_plantillas_empresa(tabla);
  registrar_referencias_empresa(tabla);
}

}  // namespace zulk::migracion
