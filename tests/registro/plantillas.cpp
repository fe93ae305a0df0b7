// Entry templates through `guardar_plantilla`, `listar_plantillas`, `eliminar_plantilla`, and
// the business-name suggestions of `razones_asiento`.
#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {
namespace {

class Plantillas : public PruebaRegistro {
 protected:
  static Json plantilla(const std::string& codigo) {
    return {{"codigo", codigo},
            {"nombre", " Venta "},
            {"moneda", "PEN"},
            {"lineas",
             {{{"cuenta", "1212"}, {"lado", "debe"}, {"importe", ""}, {"formula", "B1*1.18"}},
              {{"cuenta", "7011"}, {"lado", "haber"}, {"importe", ""}, {"formula", "B1"}}}},
            {"bases", {{{"codigo", "B1"}, {"concepto", "Base"}, {"defecto", ""}, {"origen", "base"}}}},
            {"reglas",
             {{{"libro", "RVIE"}, {"tipo", "01"}, {"serie", ""}, {"ruc", ""}, {"impuesto", "con"}}}}};
  }
  Contestacion guardar(const Json& datos) {
    return admin().llamar("guardar_plantilla", {{"empresa", ruc}, {"datos", datos}});
  }
  Json buscar(const std::string& codigo) {
    for (const auto& p : admin().ok("listar_plantillas", {{"empresa", ruc}}))
      if (p["codigo"] == codigo) return p;
    return nullptr;
  }
};

TEST_F(Plantillas, GuardarEditarYEliminarConVersion) {
  auto r = guardar(plantilla(" ven01 "));
  ASSERT_TRUE(r.ok) << r.valor;
  const Json version = Json::parse(r.valor);
  const Json leida = buscar("VEN01");
  ASSERT_TRUE(leida.is_object());
  EXPECT_EQ(leida["nombre"], "Venta");
  EXPECT_EQ(leida["version"], version);
  EXPECT_FALSE(leida.contains("ruc"));
  EXPECT_EQ(Json::parse(guardar(plantilla("VEN01")).valor), "Ya existe una plantilla con ese código en esta empresa");

  Json edicion = plantilla("VEN01");
  edicion["version"] = version;
  edicion["nombre"] = "Venta gravada";
  auto nueva = guardar(edicion);
  ASSERT_TRUE(nueva.ok) << nueva.valor;
  const std::string cambio = "La plantilla cambió en otro puesto. Vuelve a abrir Plantillas.";
  EXPECT_EQ(Json::parse(guardar(edicion).valor), cambio);  // the version read before the save
  // A save that does not carry the rules or bases it would erase is refused.
  Json sin_reglas = edicion;
  sin_reglas["version"] = Json::parse(nueva.valor);
  sin_reglas.erase("reglas");
  EXPECT_EQ(Json::parse(guardar(sin_reglas).valor), cambio);
  Json sin_bases = edicion;
  sin_bases["version"] = Json::parse(nueva.valor);
  sin_bases.erase("bases");
  EXPECT_EQ(Json::parse(guardar(sin_bases).valor), cambio);
  Json vaciar = edicion;
  vaciar["version"] = Json::parse(nueva.valor);
  vaciar["reglas"] = Json::array();
  auto vaciada = guardar(vaciar);
  ASSERT_TRUE(vaciada.ok) << vaciada.valor;
  EXPECT_EQ(buscar("VEN01")["reglas"], Json::array());

  EXPECT_EQ(mensaje(admin(), "eliminar_plantilla", {{"empresa", ruc}, {"codigo", "VEN01"}, {"version", version}}), cambio);
  EXPECT_TRUE(admin()
                  .ok("eliminar_plantilla", {{"empresa", ruc}, {"codigo", "VEN01"}, {"version", Json::parse(vaciada.valor)}})
                  .is_null());
  EXPECT_TRUE(buscar("VEN01").is_null());
}

TEST_F(Plantillas, EditarUnaPredeterminadaLaDesmarca) {
  Json p = nullptr;
  for (const auto& x : admin().ok("listar_plantillas", {{"empresa", ruc}}))
    if (x["predeterminada"] == true) p = x;
  if (p.is_null()) GTEST_SKIP() << "the company got no default templates";
  p["nombre"] = "Editada";
  auto r = guardar(p);
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(buscar(p["codigo"])["predeterminada"], false);
}

TEST_F(Plantillas, Rechazos) {
  auto con = [](Json d, const Json::json_pointer& donde, Json valor) {
    d[donde] = std::move(valor);
    return d;
  };
  const Json base = plantilla("X1");
  struct Caso {
    const char* nombre;
    Json datos;
    const char* mensaje;
  } casos[] = {
      {"fórmula con importe", con(base, "/lineas/0/importe"_json_pointer, "10.00"), "Revisa la fórmula de la cuenta 1212"},
      {"fórmula larga", con(base, "/lineas/1/formula"_json_pointer, std::string(257, 'B')),
       "Revisa la fórmula de la cuenta 7011"},
      {"lado desconocido", con(base, "/lineas/0/lado"_json_pointer, "izquierda"),
       "Revisa las cuentas y los importes de la plantilla"},
      {"importe con tres decimales", con(con(base, "/lineas/0/formula"_json_pointer, ""), "/lineas/0/importe"_json_pointer, "1.001"),
       "Revisa las cuentas y los importes de la plantilla"},
      {"base repetida", con(base, "/bases/1"_json_pointer, base["bases"][0]),
       "Revisa los códigos y valores por defecto de las bases"},
      {"base B0", con(base, "/bases/0/codigo"_json_pointer, "B0"), "Revisa los códigos y valores por defecto de las bases"},
      {"bases no lista", con(base, "/bases"_json_pointer, Json::object()), "Revisa las bases de cálculo"},
      {"reglas no lista", con(base, "/reglas"_json_pointer, "x"), "Revisa las reglas de la plantilla"},
      {"regla sin serie", con(base, "/reglas/0"_json_pointer, {{"libro", "RCE"}, {"tipo", ""}, {"ruc", ""}, {"impuesto", ""}}),
       "Revisa el registro, tipo, serie, RUC e IGV de la regla"},
      {"regla con RUC corto", con(base, "/reglas/0/ruc"_json_pointer, "2010"),
       "Revisa el registro, tipo, serie, RUC e IGV de la regla"},
      {"diario inexistente", con(base, "/subdiario"_json_pointer, "Nada"), "Elige un subdiario activo para la plantilla"},
  };
  for (const auto& c : casos) EXPECT_EQ(Json::parse(guardar(c.datos).valor), c.mensaje) << c.nombre;
  // The table refuses a single line and a blank code with the database's own message.
  EXPECT_FALSE(guardar(con(base, "/lineas"_json_pointer, Json::array({base["lineas"][0]}))).ok);
  EXPECT_TRUE(buscar("X1").is_null());
}

TEST_F(Plantillas, RazonesDeLosPropiosComprobantes) {
  auto asiento = [&](const std::string& ruc_tercero, const std::string& razon, const std::string& fecha) {
    Json l = linea("6011", "1.00", "0.00");
    l["rucTercero"] = ruc_tercero;
    l["razonSocial"] = razon;
    numero(solicitud(nuevo_id(), fecha, claves["01"], {l, linea("4212", "0.00", "1.00")}));
  };
  asiento("20111111111", "Antigua SAC", "2024-03-01");
  asiento("20111111111", " Nueva SAC ", "2024-03-02");
  // Ten digits can only arrive in the common document, which posting does not check.
  Json comun = solicitud(nuevo_id(), "2024-03-03", claves["01"], {linea("6011", "1.00", "0.00"), linea("4212", "0.00", "1.00")});
  comun["documentoComun"] = {{"rucTercero", "2011111111"}, {"razonSocial", "Diez dígitos"}};
  numero(comun);
  asiento("20222222222", "  ", "2024-03-04");
  EXPECT_EQ(admin().ok("razones_asiento", {{"empresa", ruc}}),
            Json::parse(R"([{"ruc":"20111111111","nombre":"Nueva SAC"}])"));
}

}  // namespace
}  // namespace zulk::pruebas
