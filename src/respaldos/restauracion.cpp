// `restaurar_respaldo`: permit, session lock, guard, typed confirmation, file check, the
// administrator's password, a verification read, then one transaction that locks, checks
// the office, writes the prior copy, loads and commits. Every outcome after the checks is
// written to the history.
#include "respaldos/restauracion.hpp"

#include <fmt/format.h>

#include "app/salida.hpp"
#include "app/secretos.hpp"
#include "comandos/argumentos.hpp"
#include "comun/secreto.hpp"
#include "db/pool.hpp"
#include "respaldos/actividad.hpp"
#include "respaldos/carga.hpp"
#include "respaldos/datos.hpp"
#include "respaldos/escritura.hpp"
#include "respaldos/historial.hpp"
#include "respaldos/mantenimiento.hpp"
#include "respaldos/operacion.hpp"

namespace zulk::respaldos {

namespace {

namespace fs = std::filesystem;

struct ResultadoRestauracion {
  std::string anterior;
  std::int64_t reconfigurar = 0;
};
constexpr auto declaracion(comandos::Tipo<ResultadoRestauracion>) {
  return comandos::registro("ResultadoRestauracion", comandos::requerido("anterior", &ResultadoRestauracion::anterior),
                            comandos::requerido("reconfigurar", &ResultadoRestauracion::reconfigurar));
}

constexpr std::string_view archivo_cambiado = "El archivo cambió después de verificarlo. Vuelve a revisarlo.";
constexpr std::string_view en_curso = "Hay operaciones en curso. Espera y vuelve a intentarlo.";

// The SUNAT credentials this account cannot open are removed; their number.
Intento<std::int64_t> quitar_claves_ajenas(db::Conexion& c) {
  auto existe = c.ejecutar("SELECT to_regclass('public.sire_claves') IS NOT NULL");
  if (!existe) return falla_bd(existe.error());
  if (existe->texto(0, 0) != "t") return 0;
  auto claves = c.ejecutar("SELECT ruc,protegido FROM public.sire_claves");
  if (!claves) return falla_bd(claves.error());
  std::int64_t quitadas = 0;
  for (int i = 0; i < claves->filas(); ++i) {
    // A secret that opens is only dropped.
    if (auto abierto = app::recuperar_secreto(claves->texto(i, 1))) {
      comun::TextoSecreto borrar(std::move(*abierto));
      continue;
    }
    if (auto r = c.ejecutar("DELETE FROM public.sire_claves WHERE ruc=$1", claves->texto(i, 0)); !r)
      return falla_bd(r.error());
    ++quitadas;
  }
  return quitadas;
}

struct Pedido {
  fs::path ruta;
  std::string_view clave;
  std::string_view huella;
  std::string usuario_id;
  std::optional<plataforma::Uuid> presencia;
  fs::path respaldos;
};

// Steps 11 to 19 on one connection of the superuser pool.
Intento<ResultadoRestauracion> reemplazar_servidor(db::Pool& pool, const Pedido& p) {
  auto prestada = pool.tomar();
  if (!prestada) return falla_bd(prestada.error());
  db::Conexion& c = **prestada;
  auto hecho = [&]() -> Intento<ResultadoRestauracion> {
    if (auto r = c.comenzar(); !r) return falla_bd(r.error());
    if (auto r = c.ejecutar("SET LOCAL lock_timeout='5s'"); !r) return falla_bd(r.error());
    // No login while users and roles are replaced: the login trigger refuses while it is held.
    if (auto r = tomar_bloqueo_mantenimiento(c); !r) return std::unexpected(r.error());
    auto existentes = tablas_publicas_existentes(c);
    if (!existentes) return std::unexpected(existentes.error());
    std::string lista;
    for (const auto t : tablas_publicas)
      if (existentes->contains(std::string(t))) lista += fmt::format("{}public.{}", lista.empty() ? "" : ", ", t);
    for (const std::string_view t : {"presencia", "sire_pedidos"})
      if (existentes->contains(std::string(t))) lista += fmt::format(", public.{}", t);
    if (auto r = c.ejecutar(fmt::format("LOCK TABLE {} IN ACCESS EXCLUSIVE MODE", lista)); !r)
      return falla(std::string(en_curso), db::mensaje_de_error(r.error()));
    auto admin = c.ejecutar(
        "SELECT EXISTS(SELECT FROM public.usuarios_sistema WHERE activo AND es_admin AND id::text=$1)", p.usuario_id);
    if (!admin) return falla_bd(admin.error());
    if (admin->texto(0, 0) != "t") return falla("Se requiere un administrador activo.");
    auto activa = consulta_actividad_oficina(c, p.presencia);
    if (!activa) return std::unexpected(activa.error());
    if (*activa) return falla("Cierra las sesiones de los demás puestos y espera a que terminen las consultas de SUNAT.");

    auto anterior = escribir_respaldo(c, {p.respaldos, "previo", p.clave, std::nullopt, std::nullopt, nullptr});
    if (!anterior)
      return falla("No se pudo guardar la copia previa. No se reemplazaron los datos.", anterior.error().texto);
    {
      CargaCompleta carga(c);
      auto leido = leer_respaldo(p.ruta, p.clave, &carga);
      if (!leido) return std::unexpected(leido.error());
      if (leido->huella != p.huella) return falla(std::string(archivo_cambiado));
    }
    auto reconfigurar = quitar_claves_ajenas(c);
    if (!reconfigurar) return std::unexpected(reconfigurar.error());
    if (auto r = c.confirmar(); !r)
      return falla("No se pudo confirmar el resultado. Comprueba la base antes de reintentar.",
                   db::mensaje_de_error(r.error()));
    return ResultadoRestauracion{anterior->string(), *reconfigurar};
  }();
  return terminar_restauracion(*prestada, std::move(hecho));
}

}  // namespace

comandos::Resultado restaurar_respaldo(comandos::Contexto& ctx) {
  ZULK_ARGUMENTO(ruta, ctx.llamada, "ruta", fs::path);
  ZULK_ARGUMENTO(clave_dada, ctx.llamada, "clave", std::string);
  ZULK_ARGUMENTO(huella, ctx.llamada, "huella", std::string);
  ZULK_ARGUMENTO(confirmacion, ctx.llamada, "confirmacion", std::string);
  ZULK_ARGUMENTO(password_dada, ctx.llamada, "password", std::string);
  const comun::TextoSecreto clave(std::move(clave_dada));
  auto operacion = iniciar_operacion(*ctx.estado, true);
  if (!operacion) return comandos::fallo(operacion.error());
  const AdminServidor& admin = operacion->admin;
  if (confirmacion != "RESTAURAR") return comandos::fallo("Escribe RESTAURAR para confirmar.");
  auto preparada = preparar_restauracion(*ctx.estado, ctx.app, admin, ruta, std::move(password_dada));
  if (!preparada) return comandos::fallo(preparada.error());
  const fs::path& datos = preparada->datos;
  const Pedido pedido{ruta, clave.ver(), huella, admin.usuario_id, preparada->presencia, datos / "Respaldos"};
  auto hecho = [&]() -> Intento<ResultadoRestauracion> {
    auto leido = leer_respaldo(ruta, clave.ver());
    if (!leido) return std::unexpected(leido.error());
    if (leido->resumen.individual) return falla("Esta copia solo permite restaurar una empresa.");
    if (leido->huella != huella) return falla(std::string(archivo_cambiado));
    return reemplazar_servidor(*admin.pool_servidor, pedido);
  }();
  anotar_respaldo(datos, "Restauración", admin.nombre_completo, ruta, hecho.has_value());
  if (!hecho) return comandos::fallo(mensaje_de_respaldo(hecho.error()));
  // Users and roles may have changed: the session ends as a logout ends it.
  app::desconectar_al_salir(*ctx.estado);
  return comandos::resultado_de(*hecho);
}

}  // namespace zulk::respaldos
