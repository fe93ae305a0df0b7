// The whole program: the normal build has no channel; the test executable, as the main
// computer, tidies leftover installers at start, updates, and ends with its server stopped.
#include <sys/wait.h>

#include "../db/entorno.hpp"
#include "actualizaciones/entorno_actualizaciones.hpp"
#include "actualizaciones/canal.hpp"
#include "comun/programa.hpp"

namespace zulk::pruebas {
namespace {

using Json = nlohmann::json;

TEST(Programa, LaVersionNormalNoTieneCanal) {
  CanalDePrueba canal;  // set in the environment, and still not used
  Programa p;
  EXPECT_EQ(llamar(p, "buscar_actualizacion", Json::object()),
            (Json{{"error", actualizaciones::mensaje_canal}}));
  EXPECT_TRUE(canal.fake.pedidos().empty());
}

TEST(Programa, ElServidorSeActualizaYTerminaSinBaseEnMarcha) {
  fs::path semilla_;
  semilla(semilla_);
  CanalDePrueba canal;
  Programa p({.entorno = {{"ZULK_MOTOR", (carpeta_motores() / db::version_motor).string()},
                          {"ZULK_PRUEBA_CANAL", canal.fake.base()},
                          {"ZULK_PRUEBA_CLAVE", canal.fake.clave()},
                          {"ZULK_PRUEBA_CA", canal.fake.ca()}},
              .binario = "zulk_prueba_actualizacion"});
  const fs::path descargas = p.home() / "data" / "Actualizaciones";
  fs::create_directories(descargas / "Zulk-carpeta.exe");
  std::ofstream(descargas / "Zulk-abc123.exe") << "resto";
  EXPECT_EQ(llamar(p, "bootstrap", Json::object()), (Json{{"ok", nullptr}}));
  EXPECT_EQ(instaladores_en(descargas), std::vector<std::string>{"Zulk-carpeta.exe"});

  const Json modo = llamar(p, "set_server_mode", {{"oficina", false}});
  ASSERT_TRUE(modo.contains("ok")) << modo.dump() << p.registro();
  const Json credenciales = modo["ok"]["admin_credentials"];
  ASSERT_TRUE(llamar(p, "login", {{"username", credenciales[0]}, {"password", credenciales[1]}}).contains("ok"));
  const Json oferta = llamar(p, "buscar_actualizacion", Json::object());
  ASSERT_EQ(oferta["ok"]["version"], "0.2.10") << oferta.dump();

  // The reply may not come: the program is closing.
  const Json instalado = llamar(p, "instalar_actualizacion", {{"sha256", oferta["ok"]["sha256"]}, {"avance", "__CHANNEL__:1"}});
  EXPECT_FALSE(instalado.contains("error")) << instalado.dump();
  const auto fin = p.esperar_fin(std::chrono::seconds(60));
  ASSERT_TRUE(fin) << "the program did not end\n" << instalado.dump() << p.registro();
  EXPECT_TRUE(WIFEXITED(*fin) && WEXITSTATUS(*fin) == 0) << *fin << "\n" << p.registro();
  EXPECT_EQ(argumentos_recibidos(canal.salida), std::vector<std::string>{"/ZULKUPDATE"});
  EXPECT_FALSE(fs::exists(p.home() / "config" / "pgdata" / "postmaster.pid"));
  EXPECT_TRUE(fs::exists(p.home() / "config" / "actualizacion-pendiente.local"));
}

}  // namespace
}  // namespace zulk::pruebas
