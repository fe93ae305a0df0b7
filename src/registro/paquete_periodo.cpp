// The package's snapshot held between calls. It is tied to the session's pool, so that another
// login never continues it; one per session, since each holds a connection of the pool. A
// snapshot left without a call for two minutes is dropped by the program, and the database ends
// its session a minute later should the program not come back: an abandoned package neither
// keeps a connection nor holds back the cleanup of old rows for long.
#include "registro/paquete_periodo.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comandos/argumentos.hpp"
#include "comandos/sesion.hpp"
#include "comun/abiertos.hpp"
#include "comun/cadena_json.hpp"
#include "db/error.hpp"
#include "db/pool.hpp"
#include "registro/libros_meses.hpp"
#include "registro/meses_guardados.hpp"
#include "registro/reportes_periodo.hpp"

namespace zulk::registro {

namespace {

struct Instantanea {
  db::Prestamo conexion;
  std::optional<db::Transaccion> tx;  // declared after its connection: ends first
  std::string ruc;
  std::int32_t ejercicio;
  std::vector<std::int32_t> meses;
  MesesGuardados leidos;  // the snapshot's months already read, each as the database gave it
};

using Paquetes = comun::Abiertos<Instantanea, std::shared_ptr<db::Pool>>;

Paquetes& paquetes() {
  static Paquetes p(std::chrono::minutes(2));
  return p;
}

}  // namespace

void registrar_comandos_paquete(comandos::Tabla& tabla) {
  tabla.agregar("abrir_paquete", [](comandos::Contexto& ctx) -> comandos::Resultado {
    ZULK_ARGUMENTO(ruc, ctx.llamada, "ruc", std::string);
    ZULK_ARGUMENTO(ejercicio, ctx.llamada, "ejercicio", std::int32_t);
    ZULK_ARGUMENTO(mes, ctx.llamada, "mes", std::int32_t);
    ZULK_ARGUMENTO(referencias, ctx.llamada, "referencias", bool);
    ZULK_ARGUMENTO(meses, ctx.llamada, "meses", std::vector<std::int32_t>);
    auto pool = comandos::pool_de_sesion(*ctx.estado);
    if (!pool) return comandos::fallo(pool.error());
    // A new package replaces the session's earlier one: its connection goes back first.
    paquetes().cerrar_de(*pool);
    auto c = (*pool)->tomar();
    if (!c) return comandos::fallo(db::mensaje_de_error(c.error()));
    auto tx = db::Transaccion::instantanea(**c);
    if (!tx) return comandos::fallo(db::mensaje_de_error(tx.error()));
    if (auto r = (*c)->ejecutar("SET LOCAL idle_in_transaction_session_timeout = '3min'"); !r)
      return comandos::fallo(db::mensaje_de_error(r.error()));
    auto respuesta = datos_del_mes(**c, ruc, ejercicio, mes, referencias);
    if (!respuesta) return comandos::fallo(std::move(respuesta.error()));
    if (!validar_meses(ejercicio, meses)) return comandos::fallo(meses_invalidos);
    std::string lista = "[";
    for (const auto m : meses) lista += (lista.size() > 1 ? "," : "") + std::to_string(m);
    lista += "]";
    Instantanea instantanea{std::move(*c), std::nullopt, ruc, ejercicio, meses, MesesGuardados()};
    instantanea.tx.emplace(std::move(*tx));
    const std::string id = paquetes().abrir(std::move(instantanea), *pool);
    std::string texto_id;
    comun::anadir_cadena_json(texto_id, id);
    anadir_miembro(*respuesta, "paquete", texto_id);
    anadir_miembro(*respuesta, "meses", lista);
    return comandos::TextoJson{std::move(*respuesta)};
  });

  tabla.agregar("mes_paquete", [](comandos::Contexto& ctx) -> comandos::Resultado {
    ZULK_ARGUMENTO(id, ctx.llamada, "paquete", std::string);
    ZULK_ARGUMENTO(mes, ctx.llamada, "mes", std::int32_t);
    auto pool = comandos::pool_de_sesion(*ctx.estado);
    if (!pool) return comandos::fallo(pool.error());
    const auto abierto = paquetes().tomar(id, *pool);
    if (!abierto) return comandos::fallo(paquete_cerrado);
    std::lock_guard lock(abierto->m);
    auto& p = abierto->valor;
    if (!p.tx) return comandos::fallo(paquete_cerrado);
    if (std::ranges::find(p.meses, mes) == p.meses.end()) return comandos::fallo(meses_invalidos);
    if (auto guardado = p.leidos.leer(mes)) return comandos::TextoJson{std::move(*guardado)};
    auto libro = libros_por_mes(*p.conexion, p.ruc, p.ejercicio, {mes}, std::nullopt, false);
    if (!libro) {
      // A failed statement has ended the transaction: nothing more can be read from it.
      paquetes().cerrar(id);
      return comandos::fallo(std::move(libro.error()));
    }
    // The one-month list's only element.
    const auto desde = libro->find('['), hasta = libro->rfind(']');
    libro->erase(hasta);
    libro->erase(0, desde + 1);
    p.leidos.guardar(mes, *libro);
    return comandos::TextoJson{std::move(*libro)};
  });

  tabla.agregar("cerrar_paquete", [](comandos::Contexto& ctx) -> comandos::Resultado {
    ZULK_ARGUMENTO(id, ctx.llamada, "paquete", std::string);
    auto pool = comandos::pool_de_sesion(*ctx.estado);
    if (!pool) return comandos::fallo(pool.error());
    // Closing one already dropped (timed out, failed, replaced) is not an error: nothing is lost.
    if (const auto abierto = paquetes().tomar(id, *pool)) {
      std::lock_guard lock(abierto->m);
      (void)abierto->valor.tx->confirmar();
      abierto->valor.tx.reset();
    }
    paquetes().cerrar(id);
    return comandos::TextoJson::nulo();
  });
}

}  // namespace zulk::registro
