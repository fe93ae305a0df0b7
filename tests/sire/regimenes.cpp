// The special-regime control of tax documents through `guardar_regimenes`, and what the
// document tray shows of it, on the real database.
#include <gtest/gtest.h>

#include "documentos/entorno_documentos.hpp"

namespace zulk::pruebas {
namespace {

const std::string verifica = "Verifica el régimen, la moneda, los importes y el sustento";
const std::string revisa = "Revisa el motivo y los movimientos del comprobante";

Json movimiento(std::map<std::string, std::string> cambios = {}) {
  Json m = {{"tipo", "Detracción"}, {"moneda", "PEN"}, {"importe", "12.00"}, {"estado", "Sustentado"},
            {"base", "100"},        {"tasa", "12"},    {"fecha", "2024-03-20"}, {"numero", "0012-345"}};
  for (const auto& [k, v] : cambios) m[k] = v;
  return m;
}

class Regimenes : public PruebaDocumentos {
 protected:
  void SetUp() override {
    PruebaDocumentos::SetUp();
    if (HasFatalFailure()) return;
    documento = guardar("Manual", factura("F001", "123"));
  }

  Contestacion guardar_control(const Json& movimientos, const Json& anterior = nullptr,
                               const std::string& motivo = "Constancia recibida", const std::string& libro = "RCE",
                               const std::string& doc = "") {
    return admin().llamar("guardar_regimenes", {{"periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}}},
                                                {"libro", libro},
                                                {"documento", doc.empty() ? documento : doc},
                                                {"anterior", anterior},
                                                {"movimientos", movimientos},
                                                {"motivo", motivo}});
  }
  std::string falla(const Json& movimientos, const Json& anterior = nullptr, const std::string& motivo = "Constancia recibida") {
    auto r = guardar_control(movimientos, anterior, motivo);
    EXPECT_FALSE(r.ok) << movimientos.dump();
    return Json::parse(r.valor);
  }
  // The control as the document tray shows it beside the document.
  Json control() { return bandeja().at(0)["especial"].value("control", Json()); }
  std::string historiales() { return uno("SELECT count(*) FROM public.sire_historial"); }

  std::string documento;
};

TEST_F(Regimenes, UnaListaVaciaConMotivoGuardaElControlYSuHistoria) {
  auto r = guardar_control(Json::array(), nullptr, " abc ");
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor, "null");
  const Json c = control();
  EXPECT_EQ(c["movimientos"], Json::array());
  EXPECT_EQ(c["motivo"], "abc");
  EXPECT_EQ(c["autor"], "Administrador");
  EXPECT_TRUE(c["revision"].is_string());
  EXPECT_TRUE(c["fecha"].is_string());
  EXPECT_FALSE(c.contains("ruc") || c.contains("documento"));
  EXPECT_EQ(uno("SELECT accion || ' / ' || motivo || ' / ' || detalle::text FROM public.sire_historial"),
            "RCE · Regímenes · F001-123 / abc / {\"antes\": null, \"despues\": [], \"documento\": \"" + documento + "\"}");

  // The next save sends the revision back; the history keeps both lists.
  const Json lista = {movimiento()};
  ASSERT_TRUE(guardar_control(lista, c["revision"]).ok);
  EXPECT_EQ(control()["movimientos"], lista);
  EXPECT_NE(control()["revision"], c["revision"]);
  EXPECT_EQ(uno("SELECT detalle->'antes' = '[]' AND detalle->'despues' = $1::jsonb FROM public.sire_historial "
                "ORDER BY id DESC LIMIT 1",
                lista.dump()),
            "t");
  // A stale revision, and no revision for a document that has a control.
  EXPECT_EQ(falla(lista, c["revision"]), "Otro puesto cambió esta revisión. Actualiza y vuelve a abrir el documento");
  EXPECT_EQ(falla(lista, nullptr), "Otro puesto cambió esta revisión. Actualiza y vuelve a abrir el documento");
}

TEST_F(Regimenes, CadaMovimientoSigueSusReglas) {
  Json muchos = Json::array();
  for (int i = 0; i < 51; ++i) muchos.push_back(movimiento({{"numero", "N" + std::to_string(i)}}));
  struct Caso {
    std::string nombre;
    Json lista;
    std::string motivo;
    std::string resultado;  // "" when stored
  } casos[] = {
      {"completo", {movimiento()}, "ok1", ""},
      {"pendiente sin número ni fecha", {movimiento({{"estado", "Pendiente"}, {"numero", ""}, {"fecha", ""}})}, "ok2", ""},
      {"sustentado sin número", {movimiento({{"numero", ""}})}, "mal", verifica},
      {"sustentado sin fecha", {movimiento({{"fecha", ""}})}, "mal", verifica},
      {"base sin tasa", {movimiento({{"tasa", ""}})}, "mal", verifica},
      {"tasa sin base", {movimiento({{"base", ""}})}, "mal", verifica},
      {"sin base ni tasa", {movimiento({{"base", ""}, {"tasa", ""}})}, "ok3", ""},
      {"tasa de 100", {movimiento({{"tasa", "100"}})}, "ok4", ""},
      {"tasa de 100.0001", {movimiento({{"tasa", "100.0001"}})}, "mal", verifica},
      {"tasa de 0.0001", {movimiento({{"tasa", "0.0001"}})}, "ok5", ""},
      {"base cero", {movimiento({{"base", "0.00"}})}, "mal", verifica},
      {"importe cero", {movimiento({{"importe", "0.00"}})}, "mal", "El importe debe ser positivo"},
      {"importe con tres decimales", {movimiento({{"importe", "1.005"}})}, "mal", verifica},
      {"importe de trece dígitos", {movimiento({{"importe", "1234567890123"}})}, "mal", verifica},
      {"otro régimen", {movimiento({{"tipo", "Retencion"}})}, "mal", verifica},
      {"otra moneda", {movimiento({{"moneda", "EUR"}})}, "mal", verifica},
      {"número con un blanco", {movimiento({{"numero", "0012 345"}})}, "mal", verifica},
      {"número con blancos alrededor", {movimiento({{"numero", " 0012"}})}, "mal", verifica},
      {"un miembro que no es texto", {[] { Json m = movimiento(); m["importe"] = 12; return m; }()}, "mal", verifica},
      {"un miembro que falta", {[] { Json m = movimiento(); m.erase("tasa"); return m; }()}, "mal", verifica},
      {"miembros de más se guardan", {[] { Json m = movimiento(); m["nota"] = "x"; return m; }()}, "ok6", ""},
      {"una fecha que no existe", {movimiento({{"fecha", "2024-02-30"}})}, "mal",
       "El dato \"2024-02-30\" no tiene un formato válido."},
      {"el mismo número en mayúsculas", {movimiento({{"tipo", "Retención"}, {"numero", "e001-5"}}),
                                          movimiento({{"tipo", "Retención"}, {"numero", "E001-5"}})},
       "mal", "Hay una constancia repetida para el mismo régimen y comprobante"},
      {"el mismo número en otro régimen", {movimiento({{"tipo", "Retención"}, {"numero", "E001-5"}}),
                                            movimiento({{"tipo", "Percepción"}, {"numero", "E001-5"}})},
       "ok7", ""},
      {"51 movimientos", muchos, "mal", revisa},
      {"no es una lista", Json::object(), "mal", revisa},
      {"motivo corto", Json::array(), "ab", revisa},
      {"motivo largo", Json::array(), std::string(501, 'm'), revisa},
  };
  Json revision = nullptr;
  for (const auto& c : casos) {
    auto r = guardar_control(c.lista, revision, c.motivo);
    EXPECT_EQ(r.ok ? std::string() : Json::parse(r.valor).get<std::string>(), c.resultado) << c.nombre;
    if (r.ok) revision = control()["revision"];
  }
  EXPECT_EQ(historiales(), "7") << "only the stored controls leave a history row";
}

TEST_F(Regimenes, ElDocumentoDebeSerDelRegistroYElMesAbierto) {
  EXPECT_EQ(Json::parse(guardar_control(Json::array(), nullptr, "abc", "RVIE").valor),
            "El documento no pertenece al registro seleccionado");
  EXPECT_EQ(Json::parse(guardar_control(Json::array(), nullptr, "abc", "RCE", nuevo_id()).valor),
            "El documento no pertenece al registro seleccionado");
  cerrar_sire(3);
  // The closed month is told before anything about the document.
  EXPECT_EQ(Json::parse(guardar_control(Json::array(), nullptr, "abc", "RCE", nuevo_id()).valor),
            "El período 3/2024 está cerrado en Control SIRE. Un administrador o jefe debe reabrirlo.");
  EXPECT_EQ(historiales(), "0");
  cerrar_sire(3, false);
  ASSERT_TRUE(guardar_control(Json::array(), nullptr, "abc").ok);
  // The control goes with its document.
  admin().ok("retirar_documento", {{"empresa", ruc}, {"id", documento}});
  EXPECT_EQ(uno("SELECT count(*) FROM public.sire_regimenes"), "0");
}

}  // namespace
}  // namespace zulk::pruebas
