// The exit sequence. Nothing here is reported: the user has chosen to leave.
#include "app/salida.hpp"

#include <chrono>
#include <future>
#include <thread>

#include "app/tarea_fondo.hpp"
#include "db/pool.hpp"
#include "db/servidor.hpp"

namespace zulk::app {

namespace {

constexpr auto limite_desconexion = std::chrono::seconds(2);

// An unreachable server costs at most the limit: the call goes on alone past it.
void desconectar(std::shared_ptr<db::Pool> pool, const plataforma::Uuid& presencia) {
  auto hecho = std::make_shared<std::promise<void>>();
  auto futuro = hecho->get_future();
  std::thread([pool = std::move(pool), id = presencia.texto(), hecho] {
    if (auto c = pool->tomar(std::chrono::duration_cast<std::chrono::milliseconds>(limite_desconexion)))
      (void)(*c)->ejecutar("SELECT public.desconectar($1::uuid)", id);
    hecho->set_value();
  }).detach();
  futuro.wait_for(limite_desconexion);
}

}  // namespace

void desconectar_al_salir(AppState& estado) {
  estado.vista_previa_sire.tomar()->reset();
  auto presencia = estado.presencia_sesion.tomar();
  auto pool = estado.pool_sesion.sacar();
  estado.conflicto_sesion.sacar();  // dropping the keeper closes the conflict channel
  const auto uuid = std::exchange(*presencia, std::nullopt);
  if (pool && uuid) desconectar(std::move(pool), *uuid);
}

void al_salir(AppState& estado) {
  desconectar_al_salir(estado);
  // The relay worker ends when the server's pool closes, before the server it talks to. An
  // update's parked transaction holds share locks the worker may be waiting on: then the
  // server goes first, which ends that wait.
  if (auto pool = estado.pool_servidor.sacar()) pool->cerrar();
  const bool actualizacion = estado.actualizacion_retenida.tomar()->has_value();
  const auto detener_servidor = [&] {
    if (auto servidor = estado.servidor_embebido.sacar()) (void)db::detener_servidor(*servidor);
  };
  if (actualizacion) detener_servidor();
  if (auto trabajador = estado.trabajador_sire.tomar(); *trabajador) {
    (*trabajador)->detener();
    trabajador->reset();
  }
  detener_servidor();
}

}  // namespace zulk::app
