// The main computer's start through the dispatcher: a real server in a fresh home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "../db/entorno.hpp"
#include "app/configuracion.hpp"
#include "app/salida.hpp"
#include "app/secretos.hpp"
#include "comun/llamadas.hpp"
#include "comun/solo_lectura.hpp"
#include "db/pool.hpp"
#include "respaldos/escritura.hpp"
#include "respaldos/historial.hpp"
#include "respaldos/lectura.hpp"
#include "respaldos/previo.hpp"

namespace zulk::app {
namespace {

namespace fs = std::filesystem;
using comandos::Json;
using pruebas::AppFalsa;
using pruebas::llamar;

// A stopped server may linger as a zombie until reaped; only a running one counts.
bool vivo(pid_t pid) {
  // A process that is gone has no stat file, so the read fails and it counts as not running.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string linea;
  if (!std::getline(stat, linea)) return false;
  // The command name stands in parentheses and may itself hold spaces or parentheses, so the
  // search runs from the end. In "12 (postgres) S 1" the state letter is two places after the last
  // closing one.
  const auto cierre = linea.rfind(')');
  return cierre != std::string::npos && cierre + 2 < linea.size() && linea[cierre + 2] != 'Z';
}

// Gives each test its own home folder, application state and dispatcher. Commands go through the
// dispatcher, while the helpers look at what they left in the configuration folder and in the
// database.
class Preparacion : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The engine the harness unpacked once per build: no test here unpacks it again.
    fs::path semilla;
    pruebas::semilla(semilla);
    setenv("ZULK_MOTOR", (pruebas::carpeta_motores() / db::version_motor).c_str(), 1);
  }

  // Runs before the members are destroyed, so the server stops while its folder is still there. It
  // reads the current state, which after reiniciar is the new one.
  void TearDown() override { al_salir(*estado); }

  // Plays an exit and a new start: the old state must be closed before it is replaced, and the new
  // dispatcher shares only the folders with the old one. Whatever a later bootstrap knows
  // therefore came from disk.
  void reiniciar() {
    al_salir(*estado);
    estado = std::make_shared<AppState>();
    despachador = std::make_unique<comandos::Despachador>(comandos::tabla_de_comandos(), app, estado);
  }

  // Writes the settings of a server before its first start, so that bootstrap prepares it on the
  // given port without a call to set_server_mode. The password is a random UUID, stored sealed.
  void escribir_servidor(std::uint16_t puerto) {
    ConfigServidor c;
    c.port = puerto;
    c.oficina = false;
    c.protected_password = *proteger_secreto(plataforma::Uuid::v4().texto());
    ASSERT_TRUE(guardar_configuracion(datos, c));
  }

  // The outer dereference takes the loaded result and the inner one the optional configuration;
  // std::get throws if the folder holds a workstation's settings instead.
  ConfigServidor leer_servidor() { return std::get<ConfigServidor>(**cargar_configuracion(datos)); }

  // Returns the first column of the first row, so the statement must yield a row; that is why the
  // updates in these tests end in RETURNING 1. A database error comes back as text starting with
  // "ERROR", which makes the caller's comparison fail and show the cause.
  std::string consultar(const std::string& sql) {
    auto pool = estado->pool_servidor.copiar();
    auto c = pool->tomar();
    auto r = (*c)->ejecutar(sql);
    if (!r) return "ERROR " + db::mensaje_de_error(r.error());
    return std::string(r->texto(0, 0));
  }

  // The pre-update backups of an upgrade from `de` in the backups folder.
  std::vector<fs::path> previos(const std::string& de) {
    std::vector<fs::path> r;
    // With the error code, a missing folder gives an empty list instead of an exception.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(datos / "Respaldos", ec))
      if (e.path().filename().string().starts_with("zulk-actualizacion-" + de + "-a-0.2.3-")) r.push_back(e.path());
    return r;
  }

  // The order of these members matters: the paths are derived from home, and the dispatcher is
  // built from the app and the state. Destruction runs backwards, so the folder goes last.
  pruebas::CarpetaTemporal home;
  fs::path datos = home.ruta / "config";
  AppFalsa app{datos, home.ruta / "data"};
  std::shared_ptr<AppState> estado = std::make_shared<AppState>();
  std::unique_ptr<comandos::Despachador> despachador =
      std::make_unique<comandos::Despachador>(comandos::tabla_de_comandos(), app, estado);
};

TEST_F(Preparacion, UnEquipoNuevoSeVuelveServidorYMuestraAlAdministradorEnCadaInicio) {
  // With no configuration yet, the start answers null and leaves the choice of mode to the page.
  ASSERT_EQ(llamar(*despachador, "bootstrap").valor, "null");
  const auto r = llamar(*despachador, "set_server_mode", {{"oficina", false}});
  ASSERT_TRUE(r.ok) << r.valor;
  const auto estado_arranque = Json::parse(r.valor);
  // Compares the raw text because the order of the keys is part of the check, which a lookup by
  // key would not show.
  EXPECT_EQ(r.valor.substr(0, 30), R"({"client":false,"admin_credent)");
  ASSERT_TRUE(estado_arranque["admin_credentials"].is_array());
  EXPECT_EQ(estado_arranque["admin_credentials"][0], "admin");
  const std::string clave = estado_arranque["admin_credentials"][1];
  // The password has the shape of the first 16 characters of a version 4 UUID: eight digits, four,
  // then the version digit 4 and one more.
  EXPECT_TRUE(std::regex_match(clave, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]"))) << clave;

  const auto config = leer_servidor();
  EXPECT_EQ(config.port, 5433);
  EXPECT_EQ(config.oficina, false);
  ASSERT_TRUE(config.pending_admin);
  // The configuration keeps the shown password in sealed form, so the pair can outlive the
  // process.
  EXPECT_EQ(*recuperar_secreto(*config.pending_admin), clave);
  EXPECT_EQ(consultar("SELECT count(*) FROM public.usuarios_sistema WHERE username='admin' AND es_admin"), "1");
  // The administrator needs both a row in the user table and a database role that may log in.
  EXPECT_EQ(consultar("SELECT count(*) FROM pg_roles WHERE rolname = public.zulk_role('admin') AND rolcanlogin"), "1");
  EXPECT_EQ(consultar("SELECT version_servidor FROM zulk_local.instalacion"), "0.2.3");

  // A reload of the page: the same server, the same pair, no second administrator.
  const auto pid = estado->servidor_embebido.copiar()->pid();
  EXPECT_EQ(llamar(*despachador, "bootstrap").valor, r.valor);
  EXPECT_EQ(estado->servidor_embebido.copiar()->pid(), pid);
  // A server keeps its stored office flag whatever the page asks.
  EXPECT_EQ(llamar(*despachador, "set_server_mode", {{"oficina", true}}).valor, r.valor);
  EXPECT_EQ(leer_servidor().oficina, false);

  // The exit stops our server; the next start reuses the folder and shows the same pair.
  const fs::path pgdata = datos / "pgdata";
  reiniciar();
  // PostgreSQL removes this file in an orderly shutdown; a server that was killed would leave it
  // behind.
  EXPECT_FALSE(fs::exists(pgdata / "postmaster.pid"));
  EXPECT_FALSE(vivo(pid)) << "no postgres of ours outlives the exit";
  EXPECT_EQ(llamar(*despachador, "bootstrap").valor, r.valor);
  EXPECT_EQ(consultar("SELECT count(*) FROM public.usuarios_sistema"), "1");
}

TEST_F(Preparacion, ElModoServidorSeNiegaSinTocarNada) {
  const struct {
    const char* nombre;
    std::function<void(const fs::path&)> preparar;
    const char* mensaje;
  } casos[] = {
      {"puesto",
       [](const fs::path& d) { ASSERT_TRUE(guardar_configuracion(d, ConfigCliente{"192.0.2.1", 5433})); },
       "Este puesto está configurado como cliente"},
      {"datos sin configuración",
       [](const fs::path& d) {
         // A data folder with its version file but no config.toml stands for an existing database
         // whose settings were lost. Turning it into a new server must be refused.
         fs::create_directories(d / "pgdata");
         std::ofstream(d / "pgdata" / "PG_VERSION") << "18\n";
       },
       "Restaura la configuración del servidor existente"},
  };
  for (const auto& c : casos) {
    // Each case gets its own folders and dispatcher, so neither the fixture's server nor the
    // previous case can influence the refusal.
    pruebas::CarpetaTemporal otra;
    AppFalsa otra_app{otra.ruta / "config", otra.ruta / "data"};
    comandos::Despachador d(comandos::tabla_de_comandos(), otra_app, std::make_shared<AppState>());
    c.preparar(otra.ruta / "config");
    const auto antes = pruebas::leer_archivo(otra.ruta / "config" / "config.toml");
    const auto r = llamar(d, "set_server_mode", {{"oficina", true}});
    EXPECT_FALSE(r.ok) << c.nombre;
    // The failure value is JSON, so the expected message is dumped to gain the same quotes.
    EXPECT_EQ(r.valor, Json(c.mensaje).dump()) << c.nombre;
    EXPECT_EQ(pruebas::leer_archivo(otra.ruta / "config" / "config.toml"), antes) << c.nombre;
    EXPECT_FALSE(fs::exists(otra.ruta / "data")) << "no engine unpacked for " << c.nombre;
  }
}

TEST_F(Preparacion, LaCompuertaDeVersionNoDejaCorrerElEsquemaSobreOtraVersion) {
  escribir_servidor(pruebas::puerto_libre());
  ASSERT_TRUE(llamar(*despachador, "bootstrap").ok);
  const std::string marca = "actualizacion-pendiente.local";
  // The program is 0.2.3. A higher version is refused, and so is the same version with a build
  // suffix; a prerelease such as 0.2.3-beta ranks below its release and counts as an upgrade. All
  // cases share one database, so their order also sets the order of the backups checked further
  // down.
  const struct {
    const char* guardada;
    const char* mensaje;  // empty: the gate passes
  } casos[] = {
      {"0.3.0", "La base pertenece a una versión más reciente. Instala Zulk 0.3.0 o posterior."},
      {"0.2.4", "La base pertenece a una versión más reciente. Instala Zulk 0.2.4 o posterior."},
      {"0.2.3+compilacion.7", "La base pertenece a una versión más reciente. Instala Zulk 0.2.3+compilacion.7 o posterior."},
      {"dos", "Versión de servidor inválida."},
      {"0.2.2", ""},
      {"0.2.3-beta", ""},
      {"0.2.3", ""},
  };
  for (const auto& c : casos) {
    consultar(std::string("UPDATE zulk_local.instalacion SET version_servidor = '") + c.guardada + "' RETURNING 1");
    // The marker must disappear when the gate passes and stay when it refuses.
    std::ofstream(datos / marca) << "x";
    const auto r = llamar(*despachador, "bootstrap");
    if (*c.mensaje == 0) {
      EXPECT_TRUE(r.ok) << c.guardada << ": " << r.valor;
      EXPECT_FALSE(fs::exists(datos / marca));
      EXPECT_EQ(consultar("SELECT version_servidor FROM zulk_local.instalacion"), "0.2.3");
      continue;
    }
    EXPECT_FALSE(r.ok) << c.guardada;
    // Searching only at position 0 makes this a prefix test, so further text may follow the
    // message.
    EXPECT_EQ(Json::parse(r.valor).get<std::string>().rfind(c.mensaje, 0), 0u) << r.valor;
    EXPECT_EQ(consultar("SELECT version_servidor FROM zulk_local.instalacion"), c.guardada) << "the schema did not run";
    EXPECT_TRUE(fs::exists(datos / marca));
  }
  // An older database was upgraded only over a verified backup of its own version, whose
  // password this account can read back.
  for (const std::string de : {"0.2.2", "0.2.3-beta"}) {
    const auto copias = previos(de);
    ASSERT_EQ(copias.size(), 1u) << de;
    auto clave = respaldos::clave_de_respaldo_previo(datos, copias[0]);
    ASSERT_TRUE(clave) << clave.error().texto;
    EXPECT_EQ(clave->ver().size(), 43u);
    const auto leido = respaldos::leer_respaldo(copias[0], clave->ver());
    ASSERT_TRUE(leido) << leido.error().texto;
    EXPECT_EQ(leido->resumen.version, de);
    EXPECT_FALSE(leido->resumen.individual);
  }
  // Two entries for seven cases: the refused versions and the equal one made no backup. The newest
  // comes first, and 0.2.3-beta was upgraded after 0.2.2.
  const auto historial = respaldos::leer_historial_respaldos(datos).value();
  ASSERT_EQ(historial.size(), 2u);
  EXPECT_EQ(historial[0].accion, "Respaldo previo verificado · Zulk 0.2.3-beta → 0.2.3");
  EXPECT_EQ(historial[0].responsable, "Servidor");
  EXPECT_TRUE(historial[0].correcto);
}

TEST_F(Preparacion, LaCompuertaReusaElRespaldoDeLaActualizacionSiSigueEntero) {
  escribir_servidor(pruebas::puerto_libre());
  ASSERT_TRUE(llamar(*despachador, "bootstrap").ok);
  consultar("UPDATE zulk_local.instalacion SET version_servidor = '0.2.2' RETURNING 1");
  const std::string id = consultar("SELECT id FROM zulk_local.instalacion");
  // The update flow's backup, as its install leaves it before the installer runs.
  fs::path previo;
  {
    // The backup reads inside a transaction that is rolled back at the end, and the block then
    // gives the connection back before the next start.
    auto pool = estado->pool_servidor.copiar();
    auto c = pool->tomar();
    ASSERT_TRUE(respaldos::comenzar_instantanea(**c));
    auto r = respaldos::respaldo_previo_actualizacion(**c, datos, "0.2.2", "0.2.3", "Administrador", nullptr);
    ASSERT_TRUE(r) << r.error().texto;
    previo = *r;
    ASSERT_TRUE((*c)->deshacer());
  }
  // The marker is the sealed text "installation id|file name". The counts add up across the cases,
  // starting from the one backup made above: a marker that cannot be opened brings a second, one
  // with a foreign id a third, and the valid one reuses the file, so the total stays at 3.
  // Reordering the cases would break these numbers.
  const struct {
    const char* caso;
    std::expected<std::string, std::string> marca;
    std::size_t copias;  // pre-update backups after the start
  } casos[] = {
      {"sealed under another account's key", proteger_secreto(id + "|" + previo.filename().string(), home.ruta / "otra"), 2},
      {"of another installation", proteger_secreto(plataforma::Uuid::v4().texto() + "|" + previo.filename().string()), 3},
      {"valid", proteger_secreto(id + "|" + previo.filename().string()), 3},
  };
  for (const auto& c : casos) {
    ASSERT_TRUE(c.marca);
    // Each successful start leaves 0.2.3 in the database, so the older version has to be set again
    // for the gate to see an upgrade.
    consultar("UPDATE zulk_local.instalacion SET version_servidor = '0.2.2' RETURNING 1");
    std::ofstream(datos / respaldos::marca_actualizacion) << *c.marca;
    const auto r = llamar(*despachador, "bootstrap");
    // A marker that does not fit never blocks the start here; it only costs a new backup.
    EXPECT_TRUE(r.ok) << c.caso << ": " << r.valor;
    EXPECT_FALSE(fs::exists(datos / respaldos::marca_actualizacion)) << c.caso;
    EXPECT_EQ(previos("0.2.2").size(), c.copias) << c.caso;
  }
}

TEST_F(Preparacion, SinRespaldoPrevioLaBaseNoSeToca) {
  escribir_servidor(pruebas::puerto_libre());
  ASSERT_TRUE(llamar(*despachador, "bootstrap").ok);
  consultar("UPDATE zulk_local.instalacion SET version_servidor = '0.2.2' RETURNING 1");
  // The folder has to exist before it can be closed to writing.
  fs::create_directories(datos / "Respaldos");
  {
    // The guard lives only in this block, so the write ban covers the start and not the checks
    // after it.
    pruebas::CarpetaSoloLectura solo(datos / "Respaldos");
    const auto r = llamar(*despachador, "bootstrap");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(Json::parse(r.valor),
              "Zulk no modificó la base. No se pudo generar el respaldo previo. No hay permiso para guardar en esa carpeta.");
  }
  // A schema run would have stored 0.2.3, so the old number shows that the failed backup stopped
  // the upgrade first.
  EXPECT_EQ(consultar("SELECT version_servidor FROM zulk_local.instalacion"), "0.2.2");
  EXPECT_TRUE(previos("0.2.2").empty());
}

}  // namespace
}  // namespace zulk::app
