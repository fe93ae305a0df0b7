// Whether a folder may receive backups.
#include "respaldos/carpetas.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "comun/carpeta_temporal.hpp"
#include "comun/solo_lectura.hpp"
#include "db/entorno.hpp"

namespace zulk::pruebas {
namespace {

TEST(CarpetaDeDestino, DisponibleFueraDePgdataYConPermiso) {
  CarpetaTemporal t;
  const fs::path datos = t.ruta / "config";
  fs::create_directories(datos / "pgdata" / "base");
  fs::create_directories(t.ruta / "otra");
  std::ofstream(t.ruta / "archivo") << "x";
  fs::create_directory_symlink(datos / "pgdata", t.ruta / "enlace");
  const std::string no_disponible = "La carpeta de respaldos no está disponible. Revisa la unidad o elige otro destino.";
  const std::string en_pgdata = "Elige una carpeta fuera de pgdata.";
  const struct {
    fs::path carpeta;
    std::string texto;  // empty: accepted
  } casos[] = {
      {t.ruta / "otra", ""},
      {datos, ""},  // pgdata lies below it, not above
      {"otra", no_disponible},
      {t.ruta / "falta", no_disponible},
      {t.ruta / "archivo", no_disponible},
      {datos / "pgdata", en_pgdata},
      {datos / "pgdata" / "base", en_pgdata},
      {t.ruta / "enlace" / "base", en_pgdata},
      {datos / "." / "pgdata" / ".." / "pgdata", en_pgdata},
  };
  for (const auto& c : casos) {
    const auto r = respaldos::comprobar_carpeta_respaldos(datos, c.carpeta);
    EXPECT_EQ(r ? "" : r.error().texto, c.texto) << c.carpeta;
  }
  // Without pgdata the test is skipped.
  EXPECT_TRUE(respaldos::comprobar_carpeta_respaldos(t.ruta / "sin", datos / "pgdata"));
}

TEST(CarpetaDeDestino, UnaCarpetaDeSoloLecturaNoQuedaConNada) {
  CarpetaTemporal t;
  {
    CarpetaSoloLectura solo(t.ruta);
    const auto r = respaldos::comprobar_carpeta_respaldos(t.ruta / "config", t.ruta);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().texto, "No hay permiso para guardar en esa carpeta.");
    EXPECT_FALSE(r.error().causa.empty());
  }
  EXPECT_TRUE(fs::is_empty(t.ruta));
}

}  // namespace
}  // namespace zulk::pruebas
