// The destination coverage map of a month (`mapa_destinos`) with a fixed "today".
#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {
namespace {

Json par(const std::string& cargo, const std::string& importe) {
  auto uno = [&](const std::string& cuenta, bool debe) {
    return Json{{"origen", 1}, {"base", "6011"}, {"cuenta", cuenta}, {"puntos", 10000}, {"centroCosto", ""},
                {"debe", debe ? importe : "0.00"}, {"haber", debe ? "0.00" : importe}};
  };
  return Json::array({uno(cargo, true), uno("791", false)});
}

class MapaDestinos : public PruebaRegistro {
 protected:
  Json mapa(int mes, bool acumular = false) {
    auto c = superusuario();
    auto r = exigir(c.ejecutar("SELECT public.mapa_destinos($1, 2024, $2, $3)::text", std::string(ruc), mes, acumular));
    return Json::parse(r.texto(0, 0));
  }

  std::string traslado(const std::string& fecha, Json lineas, int mes) {
    Json datos = solicitud(nuevo_id(), fecha, claves["01"], std::move(lineas), "Traslado");
    EXPECT_GT(numero(datos, mes), 0);
    return datos["id"];
  }
};

TEST_F(MapaDestinos, FilaSegunModoYEspera) {
  hoy("2024-03-12");
  struct Caso {
    const char* nombre;
    int mes;
    Json ficha;
    bool genera;
    const char* automatico;
    const char* pendiente;
    Json espera;
  } casos[] = {
      {"asiento con líneas generadas", 1, {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}}, true, "100.00", "0.00",
       nullptr},
      {"en espera", 3, {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}, {"plazoDestino", {{"dias", 5}}}}, false,
       "0.00", "100.00", "2024-03-15"},
      {"modo mensual", 2, {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}, {"modoDestino", "mensual"}}, false,
       "0.00", "100.00", nullptr},
  };
  for (const auto& c : casos) {
    hoja("6011", c.ficha);
    const std::string fecha = "2024-0" + std::to_string(c.mes) + "-10";
    Json datos = solicitud(nuevo_id(), fecha, claves["01"], {linea("6011", "100.00", "0.00"), linea("4212", "0.00", "100.00")});
    datos["destinos"] = c.genera ? par("901", "100.00") : Json::array();
    ASSERT_GT(numero(datos, c.mes), 0) << c.nombre;
    const Json m = mapa(c.mes);
    ASSERT_EQ(m["filas"].size(), 1u) << c.nombre << m.dump();
    const Json& f = m["filas"][0];
    EXPECT_EQ(f["importe"], "100.00") << c.nombre;
    EXPECT_EQ(f["interno"], "0.00") << c.nombre;
    EXPECT_EQ(f["automatico"], c.automatico) << c.nombre;
    EXPECT_EQ(f["pendiente"], c.pendiente) << c.nombre;
    EXPECT_EQ(f["familia"], "G") << c.nombre;
    EXPECT_EQ(f["espera"], c.espera) << c.nombre;
    EXPECT_EQ(m["pendientes"], c.genera ? 0 : 1) << c.nombre;
  }
}

TEST_F(MapaDestinos, ReglaRetiradaQuedaInactivaConExceso) {
  hoy("2024-03-12");
  hoja("6011", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}});
  Json datos = solicitud(nuevo_id(), "2024-03-10", claves["01"], {linea("6011", "100.00", "0.00"), linea("4212", "0.00", "100.00")});
  datos["destinos"] = par("901", "100.00");
  ASSERT_GT(numero(datos), 0);
  hoja("6011", {{"clase", "V"}});
  const Json f = mapa(3)["filas"];
  ASSERT_EQ(f.size(), 1u) << f.dump();
  EXPECT_EQ(f[0]["modo"], "inactiva");
  EXPECT_EQ(f[0]["importe"], "0.00");
  EXPECT_EQ(f[0]["exceso"], "100.00");
}

TEST_F(MapaDestinos, TrasladosSueltosSeEmparejanPorCentimos) {
  hoy("2024-03-12");
  hoja("6011", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}});
  traslado("2024-03-05", {linea("901", "60.00", "0.00"), linea("902", "40.00", "0.00"), linea("791", "0.00", "100.00")}, 3);
  const Json m = mapa(3);
  ASSERT_EQ(m["sueltos"].size(), 2u) << m.dump();
  EXPECT_EQ(m["sueltos"][0]["cargo"], "901");
  EXPECT_EQ(m["sueltos"][0]["importe"], "60.00");
  EXPECT_EQ(m["sueltos"][1]["cargo"], "902");
  EXPECT_EQ(m["sueltos"][1]["importe"], "40.00");
  EXPECT_EQ(m["sueltos"][1]["familia"], "G");
  EXPECT_EQ(m["pendientes"], 2);
}

TEST_F(MapaDestinos, TrasladoPosteriorEsFuturoYAnteriorSinVincular) {
  hoy("2024-12-31");
  hoja("6011", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}, {"modoDestino", "mensual"}});
  Json datos = solicitud(nuevo_id(), "2024-02-10", claves["01"], {linea("6011", "100.00", "0.00"), linea("4212", "0.00", "100.00")});
  ASSERT_GT(numero(datos, 2), 0);
  const std::string antes = traslado("2024-01-05", {linea("901", "30.00", "0.00"), linea("791", "0.00", "30.00")}, 1);
  const std::string despues = traslado("2024-03-05", {linea("901", "30.00", "0.00"), linea("791", "0.00", "30.00")}, 3);
  const Json solo = mapa(2);
  ASSERT_EQ(solo["futuros"].size(), 1u) << solo.dump();
  EXPECT_EQ(solo["futuros"][0]["id"], despues);
  EXPECT_TRUE(solo["sinVincular"].empty());
  EXPECT_EQ(solo["pendientes"], 2);  // the pending row and the later transfer
  const Json acumulado = mapa(2, true);
  ASSERT_EQ(acumulado["sinVincular"].size(), 1u) << acumulado.dump();
  EXPECT_EQ(acumulado["sinVincular"][0]["id"], antes);
}

TEST_F(MapaDestinos, FirmaCambiaSoloConLosDatos) {
  hoy("2024-03-12");
  hoja("6011", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}, {"modoDestino", "mensual"}});
  Json datos = solicitud(nuevo_id(), "2024-02-10", claves["01"], {linea("6011", "100.00", "0.00"), linea("4212", "0.00", "100.00")});
  ASSERT_GT(numero(datos, 2), 0);
  const std::string firma = mapa(3, true)["firma"];
  EXPECT_EQ(firma.size(), 32u);
  EXPECT_EQ(mapa(3, true)["firma"], firma);
  EXPECT_EQ(mapa(3, false)["firma"], mapa(3, false)["firma"]);
  datos["glosa"] = "Compra corregida";
  datos["revisionAnterior"] = 1;
  datos["versionDestinos"] = 0;
  ASSERT_GT(numero(datos, 2), 0);
  EXPECT_NE(mapa(3, true)["firma"], firma) << "an earlier month's edit counts when accumulating";
}

}  // namespace
}  // namespace zulk::pruebas
