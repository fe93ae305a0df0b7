// The SIRE month's register work (the preliminary register with a proposal and a decision, a
// document's regime control) in the server and the company backups.
#include "documentos/entorno_documentos.hpp"
#include "respaldos/entorno_respaldos.hpp"

namespace zulk::pruebas {
namespace {

TEST_F(PruebaRespaldo, ElPreliminarYLosRegimenesSireVanEnAmbosRespaldos) {
  const Json periodo = {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}};
  admin().ok("guardar_documento", {{"periodo", periodo}, {"documento", factura("F001", "123")}});
  const std::string documento = uno("SELECT id::text FROM public.documentos_tributarios");
  admin().ok("guardar_regimenes", {{"periodo", periodo}, {"libro", "RCE"}, {"documento", documento}, {"anterior", nullptr},
                                   {"movimientos", Json::array({{{"tipo", "Detracción"}, {"moneda", "PEN"},
                                                                 {"importe", "12.00"}, {"estado", "Pendiente"},
                                                                 {"base", ""}, {"tasa", ""}, {"fecha", ""},
                                                                 {"numero", ""}}})},
                                   {"motivo", "Constancia por llegar"}});
  const std::string version = admin().ok("panel_sire", {{"periodo", periodo}, {"libro", "RCE"}})["version"];
  const std::string nueva = admin().ok("editar_preliminar", {{"periodo", periodo}, {"libro", "RCE"}, {"version", version},
                                                             {"llave", "F001-123"},
                                                             {"cambio", {{"accion", "omitir"}, {"motivo", "Anulada"}}}});
  for (const Json& quien : {Json(nullptr), Json(ruc)}) {
    const Contenido c = abrir_respaldo(crear_ok(quien));
    const auto& preliminar = c.tabla("public.sire_preliminares");
    EXPECT_EQ(preliminar.encabezado,
              "public.sire_preliminares(cambios,ejercicio,libro,mes,origen,propuesta,ruc,sincronizado,version)");
    EXPECT_EQ(preliminar.filas, 1u) << quien;
    EXPECT_NE(preliminar.texto.find(nueva), std::string::npos) << preliminar.texto;
    EXPECT_NE(preliminar.texto.find("Anulada"), std::string::npos);
    const auto& regimenes = c.tabla("public.sire_regimenes");
    EXPECT_EQ(regimenes.encabezado, "public.sire_regimenes(autor,documento,fecha,motivo,movimientos,revision,ruc)");
    EXPECT_EQ(regimenes.filas, 1u) << quien;
    EXPECT_NE(regimenes.texto.find("Constancia por llegar"), std::string::npos);
    EXPECT_EQ(c.tabla("public.sire_historial").filas, 1u) << "the regime save's history row";
  }
}

}  // namespace
}  // namespace zulk::pruebas
