// Destination rules: saving them through `guardar_destinos` with every refusal, and the
// lines they ask for, computed for a table of cases.
#include "empresas/entorno_empresas.hpp"

namespace zulk::pruebas {
namespace {

constexpr const char* ruc = "20100000001";

class Destinos : public PruebaEmpresas {
 protected:
  void SetUp() override {
    PruebaEmpresas::SetUp();
    if (HasFatalFailure()) return;
    Json datos = nueva_empresa(ruc, "archivo");
    datos["archivo"] = "60\tCompras\n601\tMercaderías\n6011\tMercaderías\n6012\tOtras\n62\tPersonal\n"
                       "79\tCargas\n791\tImputables\n90\tDestino\n901\tUno\n902\tDos\n903\tTres\n904\tCuatro\n";
    admin().ok("crear_empresa", datos);
    hoja("6011", {{"clase", "V"}, {"nivel", "1"}, {"registro", "M"}});
  }
  // A sheet written straight into the chart, as a fixture.
  void hoja(const std::string& codigo, const Json& ficha) {
    auto c = superusuario();
    exigir(c.ejecutar("UPDATE empresa_20100000001.plan_cuentas SET configuracion = $2 WHERE codigo = $1", codigo,
                      db::Param::jsonb(ficha.dump())));
  }
  Contestacion guardar_destinos(const std::string& origen, Json anterior, Json regla) {
    return admin().llamar("guardar_destinos",
                          {{"ruc", ruc}, {"origen", origen}, {"anterior", anterior}, {"regla", regla}});
  }
};

Json par(const std::string& cargo, const std::string& abono, Json puntos, const std::string& centro = "") {
  return {{"cargo", cargo}, {"abono", abono}, {"puntos", puntos}, {"centro", centro}};
}

const Json sin_regla = {{"modo", "asiento"}, {"filas", Json::array()}};

Json regla(Json filas, const std::string& modo = "asiento") { return {{"modo", modo}, {"filas", filas}}; }

Json con_plazo(Json r, Json plazo) {
  r["plazo"] = std::move(plazo);
  return r;
}

TEST_F(Destinos, RechazosAlGuardarUnaRegla) {
  hoja("6012", {{"clase", "V"}, {"nivel", "1"}, {"registro", "A"}});
  hoja("903", {{"clase", "X"}});
  hoja("904", {{"anexo", "C"}});
  hoja("62", {{"clase", "V"}, {"reparto", Json::array({par("901", "791", 10000)})}, {"modoDestino", "asiento"}});
  Json cincuenta_y_uno = Json::array();
  for (int i = 0; i < 51; ++i) cincuenta_y_uno.push_back(par("x", "y", "mal"));
  struct Caso {
    const char* nombre;
    const char* origen;
    Json anterior;
    Json regla;
    const char* mensaje;
  } casos[] = {
      {"días de más", "6011", sin_regla, con_plazo(regla(Json::array({par("901", "791", 10000)})), {{"dias", 366}}),
       "Revisa el permiso entre períodos y la espera de 0 a 365 días"},
      {"días como texto", "6011", sin_regla, con_plazo(regla(Json::array()), {{"dias", "5"}}),
       "Revisa el permiso entre períodos y la espera de 0 a 365 días"},
      {"clave de más", "6011", sin_regla, con_plazo(regla(Json::array()), {{"semanas", 1}}),
       "Revisa el permiso entre períodos y la espera de 0 a 365 días"},
      {"entre períodos no booleano", "6011", sin_regla, con_plazo(regla(Json::array()), {{"entrePeriodos", 1}}),
       "Revisa el permiso entre períodos y la espera de 0 a 365 días"},
      {"modalidad", "6011", sin_regla, regla(Json::array(), "diaria"), "Modalidad de destino inválida"},
      {"anterior distinto", "6011", regla(Json::array({par("901", "791", 10000)})), regla(Json::array()),
       "La cuenta o su regla cambió. Actualiza antes de guardar"},
      {"cuenta inexistente", "6099", sin_regla, regla(Json::array()),
       "La cuenta o su regla cambió. Actualiza antes de guardar"},
      {"origen automático", "6012", sin_regla, regla(Json::array({par("901", "791", 10000)})),
       "La cuenta de origen es automática o ya se usa como destino"},
      {"origen que es destino", "901", sin_regla, regla(Json::array({par("902", "791", 10000)})),
       "La cuenta de origen es automática o ya se usa como destino"},
      {"51 pares", "6011", sin_regla, regla(cincuenta_y_uno), "Revisa el reparto de 6011. Máximo 50 destinos"},
      {"puntos como texto", "6011", sin_regla, regla(Json::array({par("901", "791", "10000")})),
       "Revisa cargo, abono, centro y porcentaje de 6011"},
      {"puntos con fracción", "6011", sin_regla,
       regla(Json::array({par("901", "791", 2500.5), par("902", "791", 7499.5)})),
       "Revisa cargo, abono, centro y porcentaje de 6011"},
      {"cargo igual al abono", "6011", sin_regla, regla(Json::array({par("791", "791", 10000)})),
       "Revisa cargo, abono, centro y porcentaje de 6011"},
      {"centro largo", "6011", sin_regla, regla(Json::array({par("901", "791", 10000, std::string(81, 'c'))})),
       "Revisa cargo, abono, centro y porcentaje de 6011"},
      {"repetido por blancos", "6011", sin_regla,
       regla(Json::array({par("902", "791", 5000, "A1"), par("902", "791", 5000, " A1 ")})),
       "Reparto repetido en 6011"},
      {"destino encadenado", "6011", sin_regla, regla(Json::array({par("62", "791", 10000)})),
       "Destino inválido o encadenado de 6011 a 62"},
      {"destino título", "6011", sin_regla, regla(Json::array({par("903", "791", 10000)})),
       "Destino inválido o encadenado de 6011 a 903"},
      {"destino propio", "6011", sin_regla, regla(Json::array({par("6011", "791", 10000)})),
       "Destino inválido o encadenado de 6011 a 6011"},
      {"destino inexistente", "6011", sin_regla, regla(Json::array({par("902", "799", 10000)})),
       "Destino inválido o encadenado de 6011 a 799"},
      {"destino con anexo", "6011", sin_regla, regla(Json::array({par("904", "791", 10000)})),
       "La cuenta 904 exige datos adicionales. Selecciona una cuenta de destino compatible"},
      {"suma 9999", "6011", sin_regla, regla(Json::array({par("902", "791", 5000), par("902", "79", 4999)})),
       "La distribución de 6011 debe sumar 100 %"},
  };
  for (const auto& c : casos) {
    auto r = guardar_destinos(c.origen, c.anterior, c.regla);
    EXPECT_EQ(r.valor, Json(c.mensaje).dump()) << c.nombre;
  }
  EXPECT_EQ(ficha_de(ruc, "6011"), Json({{"clase", "V"}, {"nivel", "1"}, {"registro", "M"}}));

  auto asistente = estacion("ana", "asistente");
  EXPECT_EQ(mensaje(*asistente, "guardar_destinos", {{"ruc", ruc}, {"origen", "6011"}, {"anterior", sin_regla},
                                                     {"regla", sin_regla}}),
            "Se requiere una cuenta administradora");
}

TEST_F(Destinos, GuardarReemplazaElParAntiguoYVaciarBorraLaRegla) {
  hoja("6011", {{"cargo", "902"}, {"abono", "791"}});
  const Json antiguo = Json::array({par("902", "791", 10000)});
  const Json plazo = {{"dias", 0}};
  Json nueva = regla(antiguo, "mensual");
  nueva["plazo"] = plazo;
  ASSERT_TRUE(guardar_destinos("6011", regla(antiguo), nueva).ok);
  EXPECT_EQ(ficha_de(ruc, "6011"), Json({{"reparto", antiguo}, {"modoDestino", "mensual"}, {"plazoDestino", plazo}}));

  // An empty object differs from one holding dias 0: a screen that omits plazo is stale.
  EXPECT_EQ(guardar_destinos("6011", regla(antiguo, "mensual"), regla(Json::array())).valor,
            Json("La cuenta o su regla cambió. Actualiza antes de guardar").dump());
  Json leida = regla(antiguo, "mensual");
  leida["plazo"] = plazo;
  ASSERT_TRUE(guardar_destinos("6011", leida, regla(Json::array())).ok);
  EXPECT_EQ(ficha_de(ruc, "6011"), nullptr);

  // The plain array form of older workstations.
  ASSERT_TRUE(guardar_destinos("6011", Json::array(), antiguo).ok);
  EXPECT_EQ(ficha_de(ruc, "6011"), Json({{"reparto", antiguo}, {"modoDestino", "asiento"}}));
}

// One expected destination line; its pair is the rule's pair at half its position.
struct Linea {
  const char* cuenta;
  const char* debe;
  const char* haber;
  const char* centro;
};

TEST_F(Destinos, LineasCalculadasPorRedondeoAcumulado) {
  struct Caso {
    const char* nombre;
    Json reparto;
    const char* importe;
    bool al_debe;
    const char* centro_origen;
    std::vector<Linea> lineas;
  } casos[] = {
      {"un par al 100 %", Json::array({par("901", "791", 10000)}), "123.45", true, "", {
           {"901", "123.45", "0.00", ""}, {"791", "0.00", "123.45", ""}}},
      {"tercios de 100.00", Json::array({par("901", "791", 3333), par("902", "791", 3333), par("903", "791", 3334)}),
       "100.00", true, "", {{"901", "33.33", "0.00", ""}, {"791", "0.00", "33.33", ""},
                            {"902", "33.33", "0.00", ""}, {"791", "0.00", "33.33", ""},
                            {"903", "33.34", "0.00", ""}, {"791", "0.00", "33.34", ""}}},
      {"tercios de 10.00", Json::array({par("901", "791", 3333), par("902", "791", 3333), par("903", "791", 3334)}),
       "10.00", true, "", {{"901", "3.33", "0.00", ""}, {"791", "0.00", "3.33", ""},
                           {"902", "3.34", "0.00", ""}, {"791", "0.00", "3.34", ""},
                           {"903", "3.33", "0.00", ""}, {"791", "0.00", "3.33", ""}}},
      {"cuartos de 1000.01",
       Json::array({par("901", "791", 2500), par("902", "791", 2500), par("903", "791", 2500), par("904", "791", 2500)}),
       "1000.01", true, "", {{"901", "250.00", "0.00", ""}, {"791", "0.00", "250.00", ""},
                             {"902", "250.01", "0.00", ""}, {"791", "0.00", "250.01", ""},
                             {"903", "250.00", "0.00", ""}, {"791", "0.00", "250.00", ""},
                             {"904", "250.00", "0.00", ""}, {"791", "0.00", "250.00", ""}}},
      {"mitades de 0.05", Json::array({par("901", "791", 5000), par("902", "791", 5000)}), "0.05", true, "",
       {{"901", "0.03", "0.00", ""}, {"791", "0.00", "0.03", ""}, {"902", "0.02", "0.00", ""},
        {"791", "0.00", "0.02", ""}}},
      {"un céntimo entre dos", Json::array({par("901", "791", 5000), par("902", "791", 5000)}), "0.01", true, "",
       {{"901", "0.01", "0.00", ""}, {"791", "0.00", "0.01", ""}}},
      {"origen al haber", Json::array({par("901", "791", 10000)}), "40.00", false, "",
       {{"901", "0.00", "40.00", ""}, {"791", "40.00", "0.00", ""}}},
      {"centro en blanco toma el de la línea", Json::array({par("901", "791", 10000, "   ")}), "5.00", true, " CC7 ",
       {{"901", "5.00", "0.00", "CC7"}, {"791", "0.00", "5.00", "CC7"}}},
      {"centro del par", Json::array({par("901", "791", 10000, " P1 ")}), "5.00", true, "CC7",
       {{"901", "5.00", "0.00", "P1"}, {"791", "0.00", "5.00", "P1"}}},
      {"importe cero", Json::array({par("901", "791", 10000)}), "0.00", true, "", {}},
  };
  auto c = superusuario();
  for (const auto& caso : casos) {
    hoja("6011", {{"clase", "V"}, {"reparto", caso.reparto}, {"modoDestino", "asiento"}});
    const Json origen = Json::array(
        {{{"secuencia", 1}, {"cuenta", "6011"}, {"debe", caso.al_debe ? caso.importe : "0.00"},
          {"haber", caso.al_debe ? "0.00" : caso.importe}, {"centroCosto", caso.centro_origen}},
         {{"secuencia", 2}, {"cuenta", "4212"}, {"debe", "0.00"}, {"haber", caso.importe}}});
    auto r = exigir(c.ejecutar("SELECT public.lineas_destino($1, $2)", ruc, db::Param::jsonb(origen.dump())));
    Json esperado = Json::array();
    for (std::size_t i = 0; i < caso.lineas.size(); ++i) {
      const auto& l = caso.lineas[i];
      esperado.push_back({{"origen", 1}, {"base", "6011"}, {"cuenta", l.cuenta},
                          {"puntos", caso.reparto[i / 2]["puntos"]}, {"centroCosto", l.centro}, {"debe", l.debe},
                          {"haber", l.haber}});
    }
    EXPECT_EQ(Json::parse(r.texto(0, 0)), esperado) << caso.nombre;
  }
}

TEST_F(Destinos, UnaReglaQueYaNoPasaDetieneElCalculo) {
  hoja("6011", {{"clase", "V"}, {"reparto", Json::array({par("901", "791", 10000)})}});
  hoja("901", {{"clase", "X"}});
  auto c = superusuario();
  auto r = c.ejecutar("SELECT public.lineas_destino($1, $2)", ruc,
                      db::Param::jsonb(R"([{"secuencia":1,"cuenta":"6011","debe":"1.00","haber":"0.00"}])"));
  ASSERT_FALSE(r);
  EXPECT_EQ(db::mensaje_de_error(r.error()), "Destino inválido o encadenado de 6011 a 901");
}

}  // namespace
}  // namespace zulk::pruebas
