// The local history of backup operations: newest first, at most 100, never overwritten
// when it does not read.
#include "respaldos/historial.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "comun/carpeta_temporal.hpp"
#include "db/entorno.hpp"

namespace zulk::pruebas {
namespace {

using respaldos::anotar_respaldo;
using respaldos::leer_historial_respaldos;

TEST(HistorialRespaldos, LaPrimeraEntradaCreaElArchivo) {
  CarpetaTemporal t;
  EXPECT_TRUE(leer_historial_respaldos(t.ruta).value().empty());
  anotar_respaldo(t.ruta, "Respaldo general", "Administrador", std::nullopt, false);
  const std::string texto = leer_archivo(t.ruta / "actividad-respaldos.json");
  EXPECT_TRUE(texto.starts_with(R"([{"fecha":")")) << texto;
  EXPECT_TRUE(texto.ends_with(R"(","accion":"Respaldo general","responsable":"Administrador","ruta":null,"correcto":false}])"))
      << texto;
  EXPECT_EQ(fs::status(t.ruta / "actividad-respaldos.json").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(HistorialRespaldos, CienEntradasComoMuchoLaNuevaPrimero) {
  CarpetaTemporal t;
  for (int i = 0; i < 100; ++i) anotar_respaldo(t.ruta, "Verificación", std::to_string(i), "/r.zulk", true);
  ASSERT_EQ(leer_historial_respaldos(t.ruta).value().size(), 100u);
  anotar_respaldo(t.ruta, "Restauración", "nueva", std::nullopt, true);
  const auto h = leer_historial_respaldos(t.ruta).value();
  ASSERT_EQ(h.size(), 100u);
  EXPECT_EQ(h.front().responsable, "nueva");
  EXPECT_EQ(h[1].responsable, "99");
  EXPECT_EQ(h.back().responsable, "1");  // "0" was the oldest
}

TEST(HistorialRespaldos, LaLecturaAceptaLoQueSobraYNadaQueFalte) {
  CarpetaTemporal t;
  const fs::path archivo = t.ruta / "actividad-respaldos.json";
  std::ofstream(archivo) << R"([{"correcto":true,"otra":1,"responsable":"R","accion":"A","fecha":"F"}])";
  const auto h = leer_historial_respaldos(t.ruta).value();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_FALSE(h[0].ruta);
  EXPECT_TRUE(h[0].correcto);
  // Without `correcto` the whole file is unreadable, and an append leaves it as it is.
  const std::string danado = R"([{"fecha":"F","accion":"A","responsable":"R","ruta":null}])";
  std::ofstream(archivo) << danado;
  EXPECT_FALSE(leer_historial_respaldos(t.ruta));
  testing::internal::CaptureStderr();
  anotar_respaldo(t.ruta, "Verificación", "R", std::nullopt, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No se pudo actualizar el historial local de respaldos.\n");
  EXPECT_EQ(leer_archivo(archivo), danado);
  // A path that is not UTF-8 cannot be written: nothing is appended.
  fs::remove(archivo);
  anotar_respaldo(t.ruta, "Verificación", "R", fs::path(std::string("/r\xff.zulk")), true);
  EXPECT_FALSE(fs::exists(archivo));
}

}  // namespace
}  // namespace zulk::pruebas
