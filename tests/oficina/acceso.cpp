// Office access: only an active administrator on the server reads or switches the flag,
// and the reply says whether the stored flag waits for a restart.
#include "oficina/acceso.hpp"

#include <cstdlib>

#include "auth/entorno_sesion.hpp"

namespace zulk::pruebas {
namespace {

class AccesoOficina : public PruebaSesion {
 protected:
  void SetUp() override {
    PruebaSesion::SetUp();
    setenv("COMPUTERNAME", "SERVIDOR", 1);
    crear_admin();
  }
  void TearDown() override { unsetenv("COMPUTERNAME"); }
  std::string archivo(Equipo& e) { return leer_archivo(e.carpeta() / "config.toml"); }
};

TEST_F(AccesoOficina, SoloUnAdministradorActivoEnElServidor) {
  EXPECT_EQ(servidor->error("acceso_oficina"), "Inicia sesión");
  servidor->ok("login", {{"username", "admin"}, {"password", "clave-admin"}});
  guardar(*servidor, "jefa", "jefe", "clave-jefa");
  servidor->ok("login", {{"username", "jefa"}, {"password", "clave-jefa"}});
  EXPECT_EQ(servidor->error("acceso_oficina", {{"activar", false}}), "Se requiere un administrador activo en el servidor.");

  Equipo puesto;
  hacer_cliente(puesto);
  puesto.ok("login", {{"username", "admin"}, {"password", "clave-admin"}});
  EXPECT_EQ(puesto.error("acceso_oficina", {{"activar", false}}), "Usa Zulk en el servidor.");
  EXPECT_TRUE(*servidor->configuracion() == app::AppConfig(app::ConfigServidor{cluster().puerto(), true, "protegida", {}}));
}

TEST_F(AccesoOficina, SinActivarSoloMuestraElEstado) {
  Equipo legado;
  hacer_servidor(legado, std::nullopt);  // no flag stored, none applied
  legado.ok("login", {{"username", "admin"}, {"password", "clave-admin"}});
  const auto antes = archivo(legado);
  EXPECT_EQ(legado.llamar("acceso_oficina").valor,
            R"({"nombre":"SERVIDOR","puerto":)" + std::to_string(cluster().puerto()) +
                R"(,"oficina":null,"reiniciar":false})");
  EXPECT_EQ(archivo(legado), antes);
}

TEST_F(AccesoOficina, CambiarYVolverAlValorEnCursoNoPideReiniciar) {
  servidor->configurar(app::ConfigServidor{cluster().puerto(), true, "protegida", "pendiente"});
  servidor->ok("login", {{"username", "admin"}, {"password", "clave-admin"}});
  servidor->configurar(app::ConfigServidor{cluster().puerto(), true, "protegida", "pendiente"});
  auto r = servidor->ok("acceso_oficina", {{"activar", false}});
  EXPECT_EQ(r["oficina"], false);
  EXPECT_EQ(r["reiniciar"], true);
  // Every other field is kept.
  EXPECT_EQ(servidor->configuracion(), app::AppConfig(app::ConfigServidor{cluster().puerto(), false, "protegida", "pendiente"}));
  r = servidor->ok("acceso_oficina", {{"activar", true}});
  EXPECT_EQ(r["oficina"], true);
  EXPECT_EQ(r["reiniciar"], false);
  EXPECT_EQ(servidor->ok("acceso_oficina", {{"activar", nullptr}})["reiniciar"], false);
}

// A run whose server preparation never applied a flag needs a restart whatever is stored.
TEST_F(AccesoOficina, SinPreparacionEnEstaEjecucionSiemprePideReiniciar) {
  servidor->ok("login", {{"username", "admin"}, {"password", "clave-admin"}});
  Equipo sin_preparar;
  hacer_servidor(sin_preparar, true, false);
  sin_preparar.estado->pool_sesion.poner(servidor->estado->pool_sesion.copiar());
  EXPECT_EQ(sin_preparar.ok("acceso_oficina")["reiniciar"], true);
}

TEST_F(AccesoOficina, UnaConfiguracionIlegibleSeNombra) {
  servidor->ok("login", {{"username", "admin"}, {"password", "clave-admin"}});
  std::ofstream(servidor->carpeta() / "config.toml") << "mode = 5\n";
  EXPECT_EQ(servidor->error("acceso_oficina", {{"activar", true}}), "No se pudo leer la configuración.");
  std::filesystem::remove(servidor->carpeta() / "config.toml");
  EXPECT_EQ(servidor->error("acceso_oficina"), "Usa Zulk en el servidor.");
}

}  // namespace
}  // namespace zulk::pruebas
