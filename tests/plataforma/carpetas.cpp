// The per-user folders: where they resolve to, and the modes crear_carpeta leaves.
#include "plataforma/carpetas.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "comun/carpeta_temporal.hpp"

namespace zulk::plataforma {
namespace {

namespace fs = std::filesystem;

using pruebas::CarpetaTemporal;

mode_t modo(const fs::path& p) {
  struct stat st{};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

struct CasoResolucion {
  const char* nombre;
  Entorno entorno;
  const char* datos;
  const char* local;
  const char* base;
};

void PrintTo(const CasoResolucion& c, std::ostream* os) { *os << c.nombre; }

class Resolucion : public testing::TestWithParam<CasoResolucion> {};

TEST_P(Resolucion, DaLasCarpetasDelEntorno) {
  const auto& caso = GetParam();
  auto c = carpetas_de_usuario(caso.entorno);
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->datos, fs::path(caso.datos));
  EXPECT_EQ(c->local, fs::path(caso.local));
  EXPECT_EQ(c->base, fs::path(caso.base));
}

const CasoResolucion casos_resolucion[] = {
    {"zulk_home", {"/z", "/c", "/d", "/h", false}, "/z/config", "/z/data", "/z"},
    {"zulk_home_gana_a_root", {"/z/", std::nullopt, std::nullopt, "/root", true}, "/z/config", "/z/data", "/z"},
    {"zulk_home_vacio_no_cuenta", {"", std::nullopt, std::nullopt, "/h", false}, "/h/.config/zulk",
     "/h/.local/share/zulk", ""},
    {"root_fuera_de_su_carpeta", {std::nullopt, "/c", "/d", "/root", true}, "/var/lib/zulk/config",
     "/var/lib/zulk/data", "/var/lib/zulk"},
    {"xdg", {std::nullopt, "/c", "/d/", "/h", false}, "/c/zulk", "/d/zulk", ""},
    {"por_omision", {std::nullopt, std::nullopt, std::nullopt, "/h", false}, "/h/.config/zulk",
     "/h/.local/share/zulk", ""},
    {"xdg_relativo_se_ignora", {std::nullopt, "rel", "", "/h", false}, "/h/.config/zulk",
     "/h/.local/share/zulk", ""},
    {"xdg_sin_home", {std::nullopt, "/c", "/d", std::nullopt, false}, "/c/zulk", "/d/zulk", ""},
};

INSTANTIATE_TEST_SUITE_P(Carpetas, Resolucion, testing::ValuesIn(casos_resolucion),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(Carpetas, SinHomeNiXdgEsUnError) {
  auto c = carpetas_de_usuario(Entorno{std::nullopt, "/c", std::nullopt, std::nullopt, false});
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), "No se encontró la carpeta personal del usuario (HOME).");
}

TEST(Carpetas, ZulkHomeRelativoSeVuelveAbsoluto) {
  auto c = carpetas_de_usuario(Entorno{"rel", std::nullopt, std::nullopt, "/h", false});
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->datos, fs::current_path() / "rel" / "config");
}

TEST(Carpetas, LeeZulkHomeDelEntornoDelProceso) {
  ::setenv("ZULK_HOME", "/algun/lugar", 1);
  auto c = carpetas_de_usuario();
  ::unsetenv("ZULK_HOME");
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->datos, fs::path("/algun/lugar/config"));
  EXPECT_EQ(c->local, fs::path("/algun/lugar/data"));
}

TEST(CrearCarpeta, CreaLosPadresSoloParaSuDueno) {
  CarpetaTemporal t;
  ::chmod(t.ruta.c_str(), 0755);
  ASSERT_TRUE(crear_carpeta(t.ruta / "a" / "b" / "c"));
  EXPECT_EQ(modo(t.ruta), 0755u) << "an existing folder keeps its mode";
  for (auto p : {t.ruta / "a", t.ruta / "a" / "b", t.ruta / "a" / "b" / "c"}) EXPECT_EQ(modo(p), 0700u) << p;
  EXPECT_TRUE(crear_carpeta(t.ruta / "a" / "b" / "c")) << "an existing folder is fine";
}

TEST(CrearCarpeta, DePasoAbreElCaminoDesdeLaBaseSinTocarLoDeArriba) {
  CarpetaTemporal t;
  ::chmod(t.ruta.c_str(), 0700);
  const auto base = t.ruta / "base";
  ASSERT_TRUE(crear_carpeta(base));
  // The umask must not narrow what the database account needs.
  const mode_t anterior = ::umask(077);
  auto r = crear_carpeta(base / "config" / "x", {.de_paso = true, .desde = base});
  ::umask(anterior);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(modo(t.ruta), 0700u);
  for (auto p : {base, base / "config", base / "config" / "x"}) EXPECT_EQ(modo(p), 0711u) << p;
}

TEST(CrearCarpeta, UnArchivoEnElCaminoEsElErrorDelSistema) {
  CarpetaTemporal t;
  std::ofstream(t.ruta / "archivo") << "x";
  auto r = crear_carpeta(t.ruta / "archivo" / "sub");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find(std::strerror(ENOTDIR)), std::string::npos) << r.error();
  EXPECT_NE(r.error().find((t.ruta / "archivo").string()), std::string::npos) << r.error();
}

}  // namespace
}  // namespace zulk::plataforma
