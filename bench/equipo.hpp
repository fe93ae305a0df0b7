// One program instance of the server computer in a benchmark driver: its dispatcher and
// session, reached through the commands exactly as the page reaches them.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "comun.hpp"
#include "servidor.hpp"
#include "app/configuracion.hpp"
#include "app/estado.hpp"
#include "auth/credenciales.hpp"
#include "comandos/despacho.hpp"
#include "comun/llamadas.hpp"
#include "db/error.hpp"
#include "db/pool.hpp"

namespace zulk::bench {

struct Equipo {
  pruebas::AppFalsa app;
  std::shared_ptr<app::AppState> estado = std::make_shared<app::AppState>();
  comandos::Despachador despachador;
  Equipo(const std::filesystem::path& carpeta, std::uint16_t puerto, const std::shared_ptr<db::Pool>& pool,
         const std::string& usuario)
      : app(carpeta, carpeta), despachador(comandos::tabla_de_comandos(), app, estado) {
    std::filesystem::create_directories(carpeta);
    if (auto r = app::guardar_configuracion(carpeta, app::ConfigServidor{puerto, false, "bench", std::nullopt}); !r)
      morir(r.error());
    estado->pool_servidor.poner(pool);
    estado->oficina_en_curso.fijar(false);
    ok("login", {{"username", usuario}, {"password", "clave-" + usuario}});
  }
  ~Equipo() { despachador.detener(); }
  pruebas::Contestacion llamar(const std::string& comando, comandos::Json argumentos) {
    return pruebas::llamar(despachador, comando, std::move(argumentos));
  }
  // The reply as the transport receives it: JSON text.
  std::string texto(const std::string& comando, comandos::Json argumentos) {
    auto r = llamar(comando, std::move(argumentos));
    if (!r.ok) morir(comando + ": " + r.valor);
    return std::move(r.valor);
  }
  comandos::Json ok(const std::string& comando, comandos::Json argumentos) {
    return comandos::Json::parse(texto(comando, std::move(argumentos)));
  }
  // The same, waiting as long as it takes: before the tables are analysed, or on a year of
  // data, some commands take minutes.
  std::string texto_sin_limite(const std::string& comando, comandos::Json argumentos) {
    auto r = std::make_shared<pruebas::RespuestaGrabada>();
    if (!despachador.despachar(comandos::Llamada{comando, "main", std::move(argumentos), "", {}, r}))
      morir(comando + ": no command");
    if (!r->esperar(std::chrono::hours(2))) morir(comando + ": no answer within two hours");
    if (!r->ok) morir(comando + ": " + r->valor);
    return std::move(r->valor);
  }
};

// An administrator who logs in with the password "clave-" + name, as the server's first one.
inline void crear_administrador(db::Pool& superusuario, const std::string& nombre) {
  auto c = superusuario.tomar();
  if (!c) morir(db::mensaje_de_error(c.error()));
  crear_usuario(**c, nombre, true);
}

}  // namespace zulk::bench
