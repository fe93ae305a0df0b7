// `bootstrap` through the dispatcher: the answer for each kind of computer, and what it touches.
#include <gtest/gtest.h>

#include <fstream>

#include "app/configuracion.hpp"
#include "comun/carpeta_temporal.hpp"
#include "comun/llamadas.hpp"

namespace zulk::app {
namespace {

namespace fs = std::filesystem;
using pruebas::AppFalsa;
using pruebas::CarpetaTemporal;

void escribir(const fs::path& ruta, const std::string& texto) {
  fs::create_directories(ruta.parent_path());
  std::ofstream(ruta) << texto;
}

struct Arranque : ::testing::Test {
  CarpetaTemporal carpeta;
  fs::path datos = carpeta.ruta / "config";
  AppFalsa app{datos, carpeta.ruta / "data"};
  comandos::Despachador despachador{comandos::tabla_de_comandos(), app, std::make_shared<AppState>()};
};

TEST_F(Arranque, SinConfiguracionRespondeNullYNoEscribeLaConfiguracion) {
  const auto r = pruebas::llamar(despachador, "bootstrap");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.valor, "null");
  EXPECT_FALSE(fs::exists(datos / "config.toml"));
  EXPECT_TRUE(fs::exists(datos / "zulk.lock"));
  // Every load of the page calls it again; the lock is already ours.
  EXPECT_EQ(pruebas::llamar(despachador, "bootstrap").valor, "null");
}

TEST_F(Arranque, UnPuestoRespondeAlInstanteSinServidor) {
  escribir(datos / "config.toml", "mode = \"client\"\nhost = \"192.0.2.10\"\nport = 5433\n");
  const auto r = pruebas::llamar(despachador, "bootstrap");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.valor, R"({"client":true,"admin_credentials":null})");
}

TEST_F(Arranque, UnaConfiguracionIlegibleDevuelveElTextoDelLector) {
  const struct {
    const char* texto;
    const char* contiene;
  } casos[] = {
      {"mode = \"servidor\"\nport = 1\n", "unknown variant `servidor`"},
      {"mode = \"client\"\nhost = \"x\"\n", "missing field `port`"},
      {"mode = [\n", ""},
  };
  for (const auto& c : casos) {
    escribir(datos / "config.toml", c.texto);
    const auto r = pruebas::llamar(despachador, "bootstrap");
    EXPECT_FALSE(r.ok) << c.texto;
    EXPECT_NE(r.valor.find(c.contiene), std::string::npos) << r.valor;
  }
}

TEST_F(Arranque, OtraCopiaDelProgramaNoTocaLaConfiguracion) {
  ASSERT_EQ(pruebas::llamar(despachador, "bootstrap").valor, "null");
  AppFalsa otra_app{datos, carpeta.ruta / "data"};
  comandos::Despachador otra{comandos::tabla_de_comandos(), otra_app, std::make_shared<AppState>()};
  escribir(datos / "config.toml", "mode = \"client\"\nhost = \"h\"\nport = 1\nbasura = 1\n");
  const auto r = pruebas::llamar(otra, "bootstrap");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.valor, R"("Zulk ya está abierta. Usa el icono junto al reloj de Windows.")");
}

}  // namespace
}  // namespace zulk::app
