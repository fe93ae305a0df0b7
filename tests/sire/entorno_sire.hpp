// An office for the SIRE tests: a company, a head and an assigned assistant on their own
// computers, the server's relay worker with short periods, and the fake SUNAT.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comandos/lector.hpp"
#include "comun/sunat_falso.hpp"
#include "comun/zip.hpp"
#include "db/binario.hpp"
#include "empresas/entorno_empresas.hpp"
#include "sire/mensajes.hpp"
#include "sire/pedido.hpp"
#include "sire/trabajador.hpp"

namespace zulk::pruebas {

using namespace std::chrono_literals;

inline constexpr const char* ruc_sire = "20100070970";
inline constexpr const char* ruc_otra = "20601234567";

// Short periods: the tests wait on the relay, never on a fixed delay of their own.
inline sire::TiemposRelevo tiempos_cortos() {
  sire::TiemposRelevo t;
  t.sondeo = 20ms;
  t.espera_solicitante = 20s;
  t.sunat.pausa_ticket = 10ms;
  return t;
}

inline Json credenciales() {
  return {{"clientId", " cliente-1 "}, {"clientSecret", "s3cr3to "}, {"usuario", "USUARIO1"}, {"clave", " clave sol "}};
}

// SUNAT's token answer for the client of credenciales().
inline Json token_ok(int demora = 0) {
  return {{"POST /v1/clientessol/cliente-1/oauth2/token/",
           {{{"estado", 200}, {"cuerpo", {{"access_token", "tok-123"}, {"expires_in", 3600}}}, {"demora", demora}}}}};
}

class PruebaSire : public PruebaEmpresas {
 protected:
  void SetUp() override {
    // The server's protection key, apart for this test.
    setenv("ZULK_HOME", hogar_.ruta.c_str(), 1);
    PruebaEmpresas::SetUp();
    crear(ruc_sire);
    crear(ruc_otra);
    jefa = estacion("jefa", "jefe");
    rosa_id = guardar(*servidor, "rosa", "asistente", "clave-rosa");
    asignar(rosa_id, {ruc_sire});
    rosa = std::make_unique<Equipo>();
    hacer_servidor(*rosa);
    EXPECT_TRUE(rosa->entrar("rosa", "clave-rosa").is_object());
  }
  void TearDown() override {
    detener_trabajador();
    unsetenv("ZULK_HOME");
  }

  // The assistant's companies as the users screen saves them.
  void asignar(const std::string& id, const std::vector<std::string>& rucs) {
    servidor->ok("guardar_usuario", {{"datos",
                                      {{"id", id},
                                       {"usuario", "rosa"},
                                       {"nombre", "Rosa"},
                                       {"rol", "asistente"},
                                       {"activo", true},
                                       {"empresas", rucs}}}});
  }

  void iniciar_trabajador(sire::TiemposRelevo t = tiempos_cortos()) {
    sire::OpcionesRelevo o;
    o.tiempos = t;
    exigir(sire::iniciar_relevo_sire(*servidor->estado, servidor->estado->pool_servidor.copiar(), std::move(o)));
  }
  void detener_trabajador() {
    if (!servidor) return;  // SetUp failed before the server started
    auto t = servidor->estado->trabajador_sire.tomar();
    if (*t) (*t)->detener();
  }

  // A request as a command would make it, from the computer `e`.
  sire::Respuesta pedir(Equipo& e, const std::string& ruc, const std::string& accion, const Json& carga,
                        sire::TiemposRelevo t = tiempos_cortos()) {
    return sire::pedido_sire(*e.estado->pool_sesion.copiar(), ruc, accion, carga, t);
  }

  Json gestionar(Equipo& e, const std::string& accion, Json credenciales = nullptr, const std::string& ruc = ruc_sire) {
    return e.llamar_y_leer("gestionar_sire", {{"empresa", ruc}, {"accion", accion}, {"credenciales", credenciales}});
  }

  // A request queued straight into the table, past the requester's checks: the sealed
  // plaintext names `ruc_sellado` and `accion_sellada`, the row `ruc` and `accion`; the row
  // may be made older than it is.
  struct Directo {
    sire::ParClaves par;
    sire::CajaSire caja;
    std::string id;
  };
  std::unique_ptr<Directo> encolar(const std::string& usuario, const std::string& ruc, const std::string& accion,
                                   const Json& carga, std::string ruc_sellado = "", std::string accion_sellada = "",
                                   const std::string& antiguedad = "0 seconds") {
    auto d = std::make_unique<Directo>();
    sire::nuevo_par(d->par);
    auto c = superusuario();
    auto publica = exigir(c.ejecutar("SELECT publica FROM public.sire_servidor"));
    exigir(sire::caja_sire(d->caja, *db::leer_bytea(publica.texto(0, 0)), d->par.secreta));
    const std::string sellado = exigir(sire::sellar_pedido(d->caja, ruc_sellado.empty() ? ruc : ruc_sellado,
                                                           accion_sellada.empty() ? accion : accion_sellada, carga));
    auto r = exigir(c.ejecutar("INSERT INTO public.sire_pedidos(usuario,ruc,accion,cliente,solicitud,creado) "
                               "VALUES($1::uuid,$2,$3,$4,$5,clock_timestamp()-$6::interval) RETURNING id::text",
                               usuario, ruc, accion, db::bytea(d->par.publica), db::bytea(sellado), antiguedad));
    d->id = std::string(r.texto(0, 0));
    return d;
  }
  // The reply the server wrote into the row, opened.
  sire::Respuesta respuesta(const Directo& d, std::chrono::seconds limite = 20s) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fin) {
      auto c = superusuario();
      auto r = exigir(c.ejecutar("SELECT respuesta FROM public.sire_pedidos WHERE id=$1::uuid", d.id));
      if (r.filas() == 1 && !r.nulo(0, 0)) return sire::abrir_respuesta(d.caja, *db::leer_bytea(r.texto(0, 0)));
      std::this_thread::sleep_for(20ms);
    }
    return std::unexpected(std::string("(no reply)"));
  }

  std::string id_de(const std::string& usuario) {
    return uno("SELECT id::text FROM public.usuarios_sistema WHERE username=$1", usuario);
  }

  CarpetaTemporal hogar_{"zulk-prueba-hogar-"};
  std::unique_ptr<Equipo> jefa;
  std::unique_ptr<Equipo> rosa;
  std::string rosa_id;
};

}  // namespace zulk::pruebas
