// Destination lines at posting: waiting periods against a fixed "today", reservations by
// unlinked transfers, and destination lines entered by hand (the manual binding).
#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {
namespace {

Json par(int origen, const std::string& importe, bool en_debe, const std::string& cargo = "901") {
  const std::string cero = "0.00";
  auto uno = [&](const std::string& cuenta, bool debe) {
    return Json{{"origen", origen}, {"base", "6011"}, {"cuenta", cuenta}, {"puntos", 10000},
                {"centroCosto", ""}, {"debe", debe ? importe : cero}, {"haber", debe ? cero : importe}};
  };
  return Json::array({uno(cargo, en_debe), uno("791", !en_debe)});
}

class DestinosAlContabilizar : public PruebaRegistro {
 protected:
  // An expense of `importe` on the rule account, on the debit side or the credit side.
  Json origen(const std::string& fecha, const std::string& importe, bool en_debe = true) {
    const std::string cero = "0.00";
    return solicitud(nuevo_id(), fecha, claves["01"],
                     {linea("6011", en_debe ? importe : cero, en_debe ? cero : importe),
                      linea("4212", en_debe ? cero : importe, en_debe ? importe : cero)});
  }

  std::size_t lineas_de(const std::string& id) { return detalle(id)["lineas"].size(); }
};

TEST_F(DestinosAlContabilizar, PlazoDeEsperaSegunHoyEnLima) {
  hoja("6011", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}, {"plazoDestino", {{"dias", 5}}}});
  struct Caso {
    const char* hoy;
    bool genera;
  } casos[] = {
      {"2024-03-10", false},  // the voucher's own day
      {"2024-03-14", false},  // one day before the wait ends
      {"2024-03-15", true},   // the day the wait ends
      {"2024-06-01", true},
  };
  for (const auto& c : casos) {
    hoy(c.hoy);
    Json datos = origen("2024-03-10", "100.00");
    const Json esperado = c.genera ? par(1, "100.00", true) : Json::array();
    datos["destinos"] = c.genera ? Json::array() : par(1, "100.00", true);
    EXPECT_EQ(rechazo(datos), "Los destinos no coinciden con el plan. Actualiza la vista previa") << c.hoy;
    datos["destinos"] = esperado;
    ASSERT_GT(numero(datos), 0) << c.hoy;
    EXPECT_EQ(lineas_de(datos["id"]), 2 + esperado.size()) << c.hoy;
  }
}

TEST_F(DestinosAlContabilizar, EdicionTrasLaEsperaLlevaLasLineas) {
  hoja("6011", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}, {"plazoDestino", {{"dias", 5}}}});
  hoy("2024-03-10");
  Json datos = origen("2024-03-10", "100.00");
  ASSERT_GT(numero(datos), 0);
  hoy("2024-03-20");
  datos["revisionAnterior"] = 1;
  datos["versionDestinos"] = 0;
  datos["aceptarDestinos"] = true;
  EXPECT_EQ(rechazo(datos), "Los destinos no coinciden con el plan. Actualiza la vista previa");
  datos["destinos"] = par(1, "100.00", true);
  ASSERT_GT(numero(datos), 0);
  EXPECT_EQ(lineas_de(datos["id"]), 4u);
}

// A transfer 901 → 791 entered by hand without origin reserves the debit origins of family G
// of its month and earlier months, and nothing of other directions or later months.
TEST_F(DestinosAlContabilizar, TrasladoSueltoReservaElOrigen) {
  hoja("6011", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}});
  hoy("2024-12-31");
  ASSERT_GT(numero(solicitud(nuevo_id(), "2024-02-05", claves["01"],
                             {linea("901", "30.00", "0.00"), linea("791", "0.00", "30.00")}, "Traslado"),
                   2),
            0);
  struct Caso {
    const char* nombre;
    int mes;
    bool en_debe;
    bool genera;
  } casos[] = {
      {"origen del mes del traslado", 2, true, false},
      {"origen de un mes anterior", 1, true, false},
      {"origen de un mes posterior", 3, true, true},
      {"origen en el haber: otra dirección", 2, false, true},
  };
  for (const auto& c : casos) {
    Json datos = origen(c.mes == 1 ? "2024-01-20" : c.mes == 2 ? "2024-02-20" : "2024-03-20", "100.00", c.en_debe);
    datos["destinos"] = c.genera ? par(1, "100.00", c.en_debe) : Json::array();
    ASSERT_GT(numero(datos, c.mes), 0) << c.nombre;
    EXPECT_EQ(lineas_de(datos["id"]), c.genera ? 4u : 2u) << c.nombre;
  }
}

TEST_F(DestinosAlContabilizar, LineasManualesDeDestinoSeReconocen) {
  hoja("6011", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}});
  hoy("2024-12-31");
  struct Caso {
    const char* nombre;
    std::string cuenta;
    std::string manual;  // amount of each manual line
    Json destinos;       // what is still generated
    const char* tipo;
    const char* error;
  } casos[] = {
      {"cubre todo", "901", "100.00", Json::array(), "completo", nullptr},
      {"cubre una parte", "901", "60.00", par(1, "40.00", true), "parcial", nullptr},
      {"otra cuenta de función", "902", "100.00", Json::array(), "distinto", nullptr},
      {"supera el origen", "901", "120.00", Json::array(), nullptr,
       "Posible destino duplicado. El amarre supera el importe de origen"},
  };
  for (const auto& c : casos) {
    Json datos = solicitud(nuevo_id(), "2024-03-10", claves["01"],
                           {linea("6011", "100.00", "0.00"), linea("4212", "0.00", "100.00"),
                            linea(c.cuenta, c.manual, "0.00"), linea("791", "0.00", c.manual)});
    if (c.error) {
      EXPECT_EQ(rechazo(datos), c.error) << c.nombre;
      continue;
    }
    // Without the binding the voucher does not post; nor with automatic lines on top.
    datos["destinos"] = c.destinos;
    EXPECT_EQ(rechazo(datos), "Cambió el amarre o la regla. Actualiza y vuelve a revisar el destino") << c.nombre;
    datos["amarre"] = {{"tipo", c.tipo}, {"previsto", par(1, "100.00", true)}, {"lineas", {3, 4}}};
    if (std::string(c.tipo) != "completo") {
      EXPECT_EQ(rechazo(datos), "Confirma el amarre manual y cualquier diferencia pendiente") << c.nombre;
      datos["confirmarAmarre"] = true;
    }
    Json encima = datos;
    encima["destinos"] = par(1, "100.00", true);
    EXPECT_EQ(rechazo(encima), "Los destinos no coinciden con el plan. Actualiza la vista previa") << c.nombre;
    ASSERT_GT(numero(datos), 0) << c.nombre;
    EXPECT_EQ(lineas_de(datos["id"]), 4 + c.destinos.size()) << c.nombre;
  }
}

TEST_F(DestinosAlContabilizar, LineasManualesIncompletasOAmbiguas) {
  hoja("6011", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}});
  hoy("2024-12-31");
  Json solo_cargo = solicitud(nuevo_id(), "2024-03-10", claves["01"],
                              {linea("6011", "100.00", "0.00"), linea("901", "100.00", "0.00"),
                               linea("4212", "0.00", "200.00")});
  EXPECT_EQ(rechazo(solo_cargo), "Amarre manual descuadrado. Completa ambos lados");
  // A company rule whose cargo account is another rule's abono makes own lines ambiguous.
  hoja("6012", {{"clase", "V"}, {"cargo", "791"}, {"abono", "901"}});
  Json datos = solicitud(nuevo_id(), "2024-03-10", claves["01"],
                         {linea("6011", "100.00", "0.00"), linea("6012", "50.00", "0.00"),
                          linea("791", "10.00", "0.00"), linea("4212", "0.00", "160.00")});
  EXPECT_EQ(rechazo(datos), "Hay cuentas ambiguas. Separa los amarres");
}

// Posting without rules, a transfer voucher stays unbound: nothing generated, no binding.
TEST_F(DestinosAlContabilizar, TrasladoSinReglaPasaSinAmarre) {
  hoy("2024-12-31");
  Json datos = solicitud(nuevo_id(), "2024-03-10", claves["01"],
                         {linea("901", "100.00", "0.00"), linea("791", "0.00", "100.00")}, "Traslado");
  ASSERT_GT(numero(datos), 0);
  EXPECT_EQ(lineas_de(datos["id"]), 2u);
}

}  // namespace
}  // namespace zulk::pruebas
