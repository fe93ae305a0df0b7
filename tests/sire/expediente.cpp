// The month's dossier of reviews (`expediente_sire`, `guardar_revision_sire`, `version_sire`)
// through the dispatcher on the real database.
#include <gtest/gtest.h>

#include "sire/entorno_mes.hpp"

namespace zulk::pruebas {
namespace {

const std::string no_validos = "Datos de revisión no válidos";
const std::string tamano = "Revisa el tamaño del lote o el motivo";

class Expediente : public PruebaMes {
 protected:
  Json carpeta(int mes = 3) { return admin().ok("expediente_sire", {{"periodo", periodo(mes)}}); }
  Contestacion guardar_revision(const std::string& clase, const Json& filas, const std::string& motivo = "Revisión",
                                std::optional<std::string> anterior = std::nullopt) {
    return admin().llamar("guardar_revision_sire", {{"periodo", periodo()}, {"clase", clase},
                                                     {"anterior", anterior ? *anterior : carpeta()["firma"].get<std::string>()},
                                                     {"filas", filas}, {"motivo", motivo}});
  }
  static std::string texto(const Contestacion& c) { return c.ok ? "ok" : Json::parse(c.valor).get<std::string>(); }
  // A line of the register of non-domiciled suppliers with `n` fields.
  static std::string linea_exterior(int n, const std::string& mes = "202403") {
    std::vector<std::string> c(static_cast<std::size_t>(n), "");
    c[0] = mes;
    c[3] = "91";
    c[8] = "-1500.5";
    return unir(c);
  }
};

TEST_F(Expediente, ReglasDeLasFilasPorClase) {
  const std::string documento = guardar("Manual", factura("F001", "1"));
  const std::string de_febrero = guardar("Manual", factura("F001", "2", "118.00", "2024-02-10"), Libro::RCE, 2);
  struct Caso {
    const char* que;
    std::string clase;
    Json fila;
    bool valida;
  } casos[] = {
      {"casilla de tres dígitos", "621", {{"id", "100"}, {"sunat", ""}, {"declarado", "-150.5"}}, true},
      {"casilla de dos dígitos", "621", {{"id", "10"}, {"sunat", "1"}, {"declarado", "1"}}, false},
      {"coma decimal", "621", {{"id", "100"}, {"sunat", "1"}, {"declarado", "150,50"}}, false},
      {"falta declarado", "621", {{"id", "100"}, {"sunat", "1"}}, false},
      {"un valor que no es texto", "621", {{"id", "100"}, {"sunat", 1}, {"declarado", "1"}}, false},
      {"una clave que empieza con cifra", "621", {{"id", "100"}, {"sunat", ""}, {"declarado", ""}, {"1a", ""}}, false},
      {"exterior de 35 campos", "Exterior", {{"id", "1"}, {"linea", linea_exterior(35)}}, true},
      {"exterior de 34 campos", "Exterior", {{"id", "1"}, {"linea", linea_exterior(34)}}, false},
      {"exterior de otro mes", "Exterior", {{"id", "1"}, {"linea", linea_exterior(35, "202402")}}, false},
      {"exterior con tabulación", "Exterior", {{"id", "1"}, {"linea", linea_exterior(35) + "\t"}}, false},
      {"ajuste rectificado con constancia", "Ajustes",
       {{"id", "a"}, {"libro", "RCE"}, {"accion", "Modificar"}, {"estado", "Rectificado"}, {"documento", "F001-1"},
        {"detalle", "Base corregida"}, {"constancia", "123"}}, true},
      {"ajuste rectificado sin constancia", "Ajustes",
       {{"id", "a"}, {"libro", "RCE"}, {"accion", "Modificar"}, {"estado", "Rectificado"}, {"documento", "F001-1"},
        {"detalle", "Base corregida"}}, false},
      {"estado de un documento del mes", "Estados", {{"id", documento}, {"estado", "Vigente"}}, true},
      {"estado de un documento de febrero", "Estados", {{"id", de_febrero}, {"estado", "Vigente"}}, false},
      {"estado de algo que no es un documento", "Estados", {{"id", "F001-1"}, {"estado", "Vigente"}}, false},
      {"cuentas distintas", "Cuentas", {{"id", "RCE · Detracción"}, {"debe", "4212"}, {"haber", "1041"}}, true},
      {"la misma cuenta a ambos lados", "Cuentas", {{"id", "RCE · Detracción"}, {"debe", "4212"}, {"haber", "4212"}}, false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(texto(guardar_revision(c.clase, Json::array({c.fila}))), c.valida ? "ok" : no_validos) << c.que;
  EXPECT_EQ(uno("SELECT count(*) FROM public.sire_revisiones"), "5");
}

TEST_F(Expediente, LotesFirmaYMesCerrado) {
  const Json fila = {{"id", "100"}, {"sunat", ""}, {"declarado", ""}};
  EXPECT_EQ(texto(guardar_revision("621", Json::array({fila, fila}))), "Hay filas repetidas");
  EXPECT_EQ(texto(guardar_revision("621", Json::array(), "ab")), tamano);
  auto filas = [](std::size_t n, std::size_t relleno = 0) {
    Json f = Json::array();
    for (std::size_t i = 0; i < n; ++i)
      f.push_back({{"id", std::to_string(i)}, {"libro", "RCE"}, {"accion", "Agregar"}, {"estado", "Pendiente"},
                   {"documento", "F001-" + std::to_string(i)}, {"detalle", "Falta " + std::string(relleno, 'x')}});
    return f;
  };
  EXPECT_EQ(texto(guardar_revision("Ajustes", filas(10'001))), tamano);
  EXPECT_EQ(texto(guardar_revision("Ajustes", filas(800, 16'000))), tamano);  // over 12 MiB of JSON
  EXPECT_EQ(texto(guardar_revision("Ajustes", filas(10'000))), "ok");
  // An empty review is a new version.
  const std::string firma = carpeta()["firma"];
  EXPECT_EQ(texto(guardar_revision("Ajustes", Json::array(), "abc", firma)), "ok");
  EXPECT_EQ(texto(guardar_revision("Ajustes", Json::array(), "abc", firma)),
            "Cambió el expediente. Actualiza y revisa la nueva versión");
  const Json c = carpeta();
  ASSERT_EQ(c["revisiones"].size(), 2u);
  EXPECT_EQ(c["revisiones"][0]["filas"], Json::array());
  EXPECT_TRUE(c["revisiones"][1]["filas"].is_null());
  EXPECT_EQ(c["revisiones"][0]["motivo"], "abc");
  EXPECT_EQ(uno("SELECT detalle ->> 'filas' FROM public.sire_historial ORDER BY id LIMIT 1"), "10000");

  cerrar_sire(3);
  EXPECT_EQ(texto(guardar_revision("621", Json::array())),
            "El período 3/2024 está cerrado en Control SIRE. Un administrador o jefe debe reabrirlo.");
  EXPECT_EQ(Json::parse(admin().llamar("expediente_sire", {{"periodo", {{"ruc", ruc}, {"ejercicio", 2025}, {"mes", 3}}}}).valor),
            "Abre el período de trabajo");
}

TEST_F(Expediente, VersionesLeidasPorSuId) {
  ASSERT_TRUE(archivar(parte(nombre_registro(Libro::RCE, true), compra_de({{3, "CAR1"}}))).ok);
  const std::string registro = ultima();
  const std::string constancia = nombre_registro(Libro::RCE, true).substr(0, 33) + "0.pdf";
  ASSERT_TRUE(archivar(parte(constancia, "%PDF-1.7\n%%EOF"), Libro::RCE, "0", constancia).ok);
  ASSERT_EQ(texto(guardar_revision("Cuentas", Json::array({{{"id", "RVIE · Percepción"}, {"debe", "40"}, {"haber", "12"}}}))), "ok");
  const Json c = carpeta();
  ASSERT_EQ(c["versiones"].size(), 2u);
  EXPECT_EQ(c["versiones"][0]["clase"], "constancia");
  EXPECT_EQ(c["adjuntos"], Json::array());
  auto version = [&](const std::string& clase, const std::string& id) {
    auto r = admin().llamar("version_sire", {{"periodo", periodo()}, {"clase", clase}, {"id", id}});
    return Json::parse(r.valor);
  };
  EXPECT_EQ(version("RCE", registro)["documentos"][0]["car"], "CAR1");
  EXPECT_EQ(version("RCE", ultima("RCE", "constancia")), "Versión no disponible en este período");
  EXPECT_EQ(version("RVIE", registro), "Versión no disponible en este período");
  EXPECT_EQ(version("Cuentas", c["revisiones"][0]["id"])[0]["debe"], "40");
  EXPECT_EQ(version("RCE", "uno"), "Versión inválida");
}

TEST_F(Expediente, LosOriginalesGuardadosSonLosDelMes) {
  const std::string marzo = guardar("Manual", factura("F001", "1"));
  const std::string febrero = guardar("Manual", factura("F001", "2", "118.00", "2024-02-10"), Libro::RCE, 2);
  for (const auto& [documento, nombre] : {std::pair{marzo, "F001-1.pdf"}, std::pair{febrero, "F001-2.pdf"}})
    exigir(superusuario().ejecutar(
        "INSERT INTO public.sustentos_documento (ruc, documento, clase, nombre, original, detalle, usuario) "
        "SELECT $1, $2::uuid, 'PDF', $3, convert_to('%PDF-1.7 ' || $3 || ' %%EOF', 'UTF8'), "
        "'{\"estado\": \"Revisar\", \"motivo\": \"PDF sin lectura\"}', id FROM public.usuarios_sistema LIMIT 1",
        std::string(ruc), documento, std::string(nombre)));
  const Json adjuntos = carpeta()["adjuntos"];
  ASSERT_EQ(adjuntos.size(), 1u);
  EXPECT_EQ(adjuntos[0]["documento"], marzo);
  EXPECT_EQ(adjuntos[0]["estado"], "Revisar");
  EXPECT_EQ(adjuntos[0]["bytes"], 25);
}

}  // namespace
}  // namespace zulk::pruebas
