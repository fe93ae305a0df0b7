// The chart refresh of a registered company through the dispatcher: the copy's proposals
// into empty sheets, and the single destinations an earlier migration left pending, each
// previewed and confirmed against the fingerprint of what was seen.
#include <gtest/gtest.h>

#include "migracion/ayudas.hpp"
#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {
namespace {

// Both operations work in two steps. A call without a fingerprint only previews and returns one; a
// call that sends it back writes, provided nothing it covers has changed meanwhile.
class PlanEmpresa : public PruebaRegistro {
 protected:
  // The copy is taken by value, so setting the RUC leaves the caller's data alone. Each call
  // writes to a new numbered folder, which keeps tables of an earlier copy from mixing with this
  // one.
  void usar(CopiaPrueba c) {
    c.empresas[0].ruc = ruc;
    copia = escribir_copia(carpeta.ruta / std::to_string(++copias), c);
  }
  // The paths come from the last copy written, so usar has to run first.
  Json pedido() {
    return {{"sistema", "mastercont"},
            {"carpetas", {{"Data", copia.data.string()}, {"Work~", copia.work.string()}}},
            {"ruc", ruc},
            {"ejercicios", {2024}}};
  }
  // Leaving both arguments null asks for the preview.
  Contestacion plan(const Json& huella = nullptr, const Json& confirmacion = nullptr) {
    return admin().llamar("plan_migracion", {{"pedido", pedido()}, {"huella", huella}, {"confirmacion", confirmacion}});
  }
  Json vista() {
    const auto r = plan();
    EXPECT_TRUE(r.ok) << r.valor;
    return Json::parse(r.valor);
  }
  std::string rechazo(const Contestacion& c) {
    EXPECT_FALSE(c.ok) << c.valor;
    return Json::parse(c.valor).get<std::string>();
  }
  Contestacion destinos(const Json& huella = nullptr) {
    return admin().llamar("destinos_unicos_migracion", {{"ruc", ruc}, {"huella", huella}});
  }

  CarpetaTemporal carpeta;
  CarpetasCopia copia;
  int copias = 0;
};

TEST_F(PlanEmpresa, CompletaLasFichasVaciasYRevisaLosVinculos) {
  CopiaPrueba c = copia_pequena();
  c.plantillas = std::vector<PlantillaPrueba>{};  // so that 1212 is proposed with the clients' annex
  c.empresas[0].ejercicios[0].plan.push_back({.codigo = "1013", .nombre = "Caja ME", .tipo = "4", .hoja = "1", .inven = "1"});
  usar(c);
  hoja("4011", ficha_simple("P"));
  hoja("6011", {{"clase", "V"}, {"cargo", "1212"}, {"abono", "791"}});  // 1212 is some rule's destination

  Json v = vista();
  EXPECT_EQ(v["cuentas"], 3);  // 1011, 1212, 7011
  // The sheet kept is that of 4011, filled in before the preview and compared unchanged at the
  // end.
  EXPECT_EQ(v["conservadas"], 1);
  EXPECT_EQ(v["ausentes"], 1);
  EXPECT_EQ(v["avisos"], Json::array({"Tabla auxiliar del plan ausente o incompatible · 2024 · CDESTINO.DBF, 2024 · CPLAND.DBF"}));

  // The confirmation is compared exactly: one leading blank is enough to refuse it.
  EXPECT_EQ(rechazo(plan(v["huella"], " " + std::string(ruc))), "Confirma el RUC de la empresa.");
  // A fingerprint without confirmation is refused, not treated as another preview.
  EXPECT_EQ(rechazo(plan(v["huella"])), "Confirma el RUC de la empresa.");
  // Any sheet edited after the preview, even of an account that would not be written.
  hoja("6012", ficha_simple("V"));
  EXPECT_EQ(rechazo(plan(v["huella"], ruc)), "El origen o el plan cambió. Repite la revisión.");
  // The refused run stopped before writing: 1011, one of the three proposed accounts, is still
  // empty.
  EXPECT_TRUE(ficha_de(ruc, "1011").is_null());

  v = vista();
  const auto hecho = plan(v["huella"], ruc);
  ASSERT_TRUE(hecho.ok) << hecho.valor;
  // The confirmed run reports the same figures and fingerprint as the preview it confirms.
  EXPECT_EQ(Json::parse(hecho.valor), v);
  // Since 6011's rule points at 1212, the proposed annex is left out and a note to check the
  // linked accounts is added last.
  const Json f1212 = ficha_de(ruc, "1212");
  EXPECT_FALSE(f1212.contains("anexo")) << f1212.dump();
  EXPECT_EQ(f1212["nivel"], "1");
  EXPECT_EQ(f1212["mastercont"]["revision"].back(), "Comprueba las cuentas vinculadas en Zulk.");
  EXPECT_EQ(ficha_de(ruc, "1011")["mastercont"].is_object(), true);
  EXPECT_EQ(ficha_de(ruc, "4011"), ficha_simple("P"));

  // Writing the sheets changed the plan, so a fingerprint serves only once.
  EXPECT_EQ(rechazo(plan(v["huella"], ruc)), "El origen o el plan cambió. Repite la revisión.");
  const Json otra = vista();
  EXPECT_EQ(otra["cuentas"], 0);
  // The three sheets just written join the one kept before: 3 + 1 = 4.
  EXPECT_EQ(otra["conservadas"], 4);
  // Even a current fingerprint is refused when there are no accounts to write.
  EXPECT_EQ(rechazo(plan(otra["huella"], ruc)), "El origen o el plan cambió. Repite la revisión.");

  // The struct is edited after the copy was written, so usar must run again. An error in the
  // source tables already stops the preview.
  c.empresas[0].ejercicios[0].cabeceras.push_back({.codigo = "X1", .tarea = "ZZZ", .asiento = "9", .mes = "3"});
  usar(c);
  EXPECT_EQ(rechazo(plan()), "Hay errores de origen. Revisa las tablas y los ejercicios seleccionados.");
}

// A sheet an earlier migration stored with one pending destination option.
Json pendiente(const std::string& cargo, const std::string& abono, bool directa = false) {
  // The accounts sit only inside the option; cargo and abono are absent from the sheet itself
  // until the option is applied.
  return {{"clase", "V"},
          {"registro", "M"},
          {"mastercont",
           {{"tipo", "Gasto"},
            {"baja", false},
            {"pendiente", true},
            {"sinPar", 0},
            {"referencias", Json::array()},
            {"revision", Json::array({"Un destino posible"})},
            {"opciones", Json::array({{{"cargo", cargo},
                                       {"abono", abono},
                                       {"evidencia", {{"directa", directa}, {"asientos", 3}}}}})}}}};
}

TEST_F(PlanEmpresa, DestinosUnicosDeUnaMigracionAnterior) {
  const Json destino = {{"mastercont", {{"tipo", "Destino"}}}};
  for (const char* c : {"901", "902", "791"}) hoja(c, destino);
  hoja("6011", pendiente("901", "791"));
  hoja("6012", pendiente("902", "791", true));  // direct evidence: left to the user

  auto r = destinos();
  ASSERT_TRUE(r.ok) << r.valor;
  Json v = Json::parse(r.valor);
  EXPECT_EQ(v["cuentas"], 1);
  EXPECT_EQ(v["reglas"].size(), 1u) << v.dump();
  // 4011 has no part in the rule, but editing its sheet is enough to make the fingerprint stale.
  hoja("4011", ficha_simple("P"));
  EXPECT_EQ(rechazo(destinos(v["huella"])), "El plan cambió. Vuelve a comprobar los destinos.");

  v = Json::parse(destinos().valor);
  ASSERT_TRUE(destinos(v["huella"]).ok);
  // Applying the option copies its two accounts to the sheet and marks it as evaluated and no
  // longer pending.
  const Json f = ficha_de(ruc, "6011");
  EXPECT_EQ(f["cargo"], "901");
  EXPECT_EQ(f["abono"], "791");
  EXPECT_EQ(f["mastercont"]["evaluado"], true);
  EXPECT_EQ(f["mastercont"]["pendiente"], false);
  EXPECT_EQ(rechazo(destinos(v["huella"])), "El plan cambió. Vuelve a comprobar los destinos.");
  v = Json::parse(destinos().valor);
  EXPECT_EQ(v["cuentas"], 0);
  // As with the chart refresh, a valid fingerprint with nothing to apply is refused.
  EXPECT_EQ(rechazo(destinos(v["huella"])), "El plan cambió. Vuelve a comprobar los destinos.");

  // One rule the chart refuses, and none is written.
  hoja("6011", pendiente("901", "791"));
  hoja("6012", pendiente("902", "791"));
  // Account 902 now asks for a document, which makes 6012's rule unacceptable while 6011's stays
  // valid. The preview still counts both, so the refusal appears only on writing.
  hoja("902", {{"mastercont", {{"tipo", "Destino"}}}, {"documento", "true"}});
  v = Json::parse(destinos().valor);
  ASSERT_EQ(v["cuentas"], 2);
  EXPECT_EQ(rechazo(destinos(v["huella"])),
            "No se pudo completar la operación en PostgreSQL. Comprueba si la empresa ya existe y actualiza la lista.");
  // 6011's valid rule was undone along with the refused one: the set is written whole or not at
  // all.
  EXPECT_FALSE(ficha_de(ruc, "6011").contains("cargo"));
  // Ten digits fail on format; the next RUC has eleven and fails because no such company is
  // registered.
  EXPECT_EQ(mensaje(admin(), "destinos_unicos_migracion", {{"ruc", "2010000000"}}), "RUC inválido.");
  EXPECT_EQ(mensaje(admin(), "destinos_unicos_migracion", {{"ruc", "20100000009"}}), "La empresa no existe en Zulk.");
}

}  // namespace
}  // namespace zulk::pruebas
