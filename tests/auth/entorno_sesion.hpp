// Computers of an office for the session tests: each has its own folder, application state
// and dispatcher, and reaches the throwaway cluster's database `zulk` as the program does.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/configuracion.hpp"
#include "app/estado.hpp"
#include "auth/credenciales.hpp"
#include "comandos/despacho.hpp"
#include "comun/llamadas.hpp"
#include "db/certificado.hpp"
#include "db/compatibilidad.hpp"
#include "db/entorno.hpp"
#include "db/pool.hpp"

namespace zulk::pruebas {

using comandos::Json;

// One computer running the program.
class Equipo {
 public:
  Equipo()
      : app_(carpeta_.ruta / "config", carpeta_.ruta / "data"),
        despachador_(comandos::tabla_de_comandos(), app_, estado) {
    fs::create_directories(carpeta_.ruta / "config");
  }
  ~Equipo() { despachador_.detener(); }

  Contestacion llamar(const std::string& comando, Json argumentos = Json::object()) {
    return pruebas::llamar(despachador_, comando, std::move(argumentos));
  }
  // The success value; a failure fails the test with its text.
  Json ok(const std::string& comando, Json argumentos = Json::object()) {
    auto r = llamar(comando, std::move(argumentos));
    EXPECT_TRUE(r.ok) << comando << ": " << r.valor;
    return Json::parse(r.valor);
  }
  // The failure value (a text or the conflict object); a success fails the test.
  Json error(const std::string& comando, Json argumentos = Json::object()) {
    auto r = llamar(comando, std::move(argumentos));
    EXPECT_FALSE(r.ok) << comando << " succeeded: " << r.valor;
    return Json::parse(r.valor);
  }
  Json entrar(const std::string& usuario, const std::string& clave) {
    return llamar_y_leer("login", {{"username", usuario}, {"password", clave}});
  }
  Json llamar_y_leer(const std::string& comando, Json argumentos) {
    return Json::parse(llamar(comando, std::move(argumentos)).valor);
  }

  fs::path carpeta() const { return carpeta_.ruta / "config"; }
  fs::path carpeta_local() const { return carpeta_.ruta / "data"; }
  AppFalsa& app() { return app_; }
  comandos::Despachador& despachador() { return despachador_; }
  void configurar(const app::AppConfig& config) { exigir(app::guardar_configuracion(carpeta(), config)); }
  std::optional<app::AppConfig> configuracion() const { return exigir(app::cargar_configuracion(carpeta())); }

  std::shared_ptr<app::AppState> estado = std::make_shared<app::AppState>();

 private:
  CarpetaTemporal carpeta_{"zulk-prueba-equipo-"};
  AppFalsa app_;
  comandos::Despachador despachador_;
};

// The cluster's parameters for the database `zulk`.
inline db::Parametros parametros_zulk(const std::string& usuario, const std::string& clave) {
  auto p = cluster().parametros("zulk");
  p.usuario = usuario;
  p.clave = clave;
  p.aplicacion = db::nombre_aplicacion();
  return p;
}

// A test with a fresh database `zulk` holding the program's schema, and a server computer
// whose preparation has run. Login roles live in the whole cluster: the ones of earlier
// tests are removed first.
class PruebaSesion : public PruebaBd {
 protected:
  void SetUp() override {
    PruebaBd::SetUp();
    auto c = cluster().conectar("postgres");
    exigir(c.ejecutar("DROP DATABASE IF EXISTS zulk WITH (FORCE)"));
    exigir(c.ejecutar("CREATE DATABASE zulk TEMPLATE plantilla_zulk"));
    exigir(c.ejecutar_guion(R"(
      DO $$
      DECLARE r record;
      BEGIN
        FOR r IN SELECT rolname FROM pg_roles WHERE rolname LIKE 'zk\_%' LOOP
          EXECUTE format('DROP ROLE %I', r.rolname);
        END LOOP;
      END $$;)"));
    servidor = std::make_unique<Equipo>();
    hacer_servidor(*servidor);
  }

  // Server settings and the state its preparation leaves: the superuser pool, and the
  // office flag recorded, which marks the preparation as done.
  void hacer_servidor(Equipo& e, std::optional<bool> oficina = true, bool preparado = true) {
    e.configurar(app::ConfigServidor{cluster().puerto(), oficina, "protegida", std::nullopt});
    db::OpcionesPool o;
    o.conexion = parametros_zulk("postgres", cluster().clave());
    e.estado->pool_servidor.poner(std::make_shared<db::Pool>(std::move(o)));
    if (preparado) e.estado->oficina_en_curso.fijar(oficina);
  }

  // A workstation of the cluster, with the certificate it would have pinned on joining.
  void hacer_cliente(Equipo& e) {
    e.configurar(app::ConfigCliente{"127.0.0.1", cluster().puerto()});
    fs::copy_file(cluster().servidor().datos() / db::archivo_certificado, e.carpeta() / app::certificado_servidor,
                  fs::copy_options::overwrite_existing);
  }

  db::Conexion superusuario() { return exigir(db::Conexion::conectar(parametros_zulk("postgres", cluster().clave()))); }

  // The first administrator as the server preparation makes it.
  void crear_admin(const std::string& usuario = "admin", const std::string& clave = "clave-admin") {
    auto c = superusuario();
    exigir(c.ejecutar("INSERT INTO public.usuarios_sistema (username, nombre_completo, password_hash, es_admin) "
                      "VALUES ($1, 'Administrador', $2, true)",
                      usuario, exigir(auth::hash_clave_app(clave))));
    exigir(c.ejecutar("SELECT public.zulk_enable_login($1, $2)", usuario, auth::verificador_scram(clave)));
  }

  // A user saved by the logged-in user of `e`; its id.
  std::string guardar(Equipo& e, const std::string& usuario, const std::string& rol, const std::string& clave,
                      bool activo = true) {
    e.ok("guardar_usuario", {{"datos",
                              {{"usuario", usuario},
                               {"nombre", "Nombre de " + usuario},
                               {"rol", rol},
                               {"activo", activo},
                               {"empresas", Json::array()},
                               {"password", clave}}}});
    return uno("SELECT id::text FROM public.usuarios_sistema WHERE username = $1", usuario);
  }

  // The one value a query as superuser gives.
  template <class... A>
  std::string uno(const std::string& sql, A&&... args) {
    auto c = superusuario();
    auto r = exigir(c.ejecutar(sql, std::forward<A>(args)...));
    return r.filas() ? std::string(r.texto(0, 0)) : std::string("(no row)");
  }

  // Whether a database client may log in as the user's own role with this password.
  bool rol_entra(const std::string& usuario, const std::string& clave) {
    return db::Conexion::conectar(parametros_zulk(auth::rol_de_usuario(usuario), auth::clave_de_rol(clave)))
        .has_value();
  }

  std::unique_ptr<Equipo> servidor;
};

}  // namespace zulk::pruebas
