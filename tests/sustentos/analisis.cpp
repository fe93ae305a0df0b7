// The analysis of one file against a month's index: name keys, the XML identity, the customer
// check, CDRs typed from their names and PDFs.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sustentos/analisis.hpp"
#include "sustentos/ubl_fixture.hpp"

namespace zulk::pruebas {
namespace {

using Json = nlohmann::json;
using sustentos::clave_de_nombre;

constexpr const char* empresa = "20100000001";

class Analisis : public ::testing::Test {
 protected:
  Analisis() {
    agregar({{"id", "c0000000-0000-4000-8000-000000000001"}, {"origen", "Manual"},
             {"datos", {{"libro", "RCE"}, {"rucTercero", "20123456789"}, {"tipoDocumento", "01"}, {"serieDocumento", "F001"},
                        {"referencia", "00000123"}, {"fechaDocumento", "2024-03-10"}, {"moneda", "PEN"},
                        {"base", "100.00"}, {"igv", "18.00"}, {"total", "118.00"}}}});
    Json venta = indice.begin()->second;
    venta["id"] = "c0000000-0000-4000-8000-000000000002";
    venta["datos"]["libro"] = "RVIE";
    venta["datos"]["serieDocumento"] = "E001";
    venta["datos"]["rucTercero"] = "-";
    agregar(venta);
  }
  void agregar(const Json& e) { indice[sustentos::nombre_esperado_sustento(e["datos"], empresa)] = e; }

  std::string analizar(const std::string& nombre, const std::string& bytes, std::optional<std::string> destino = {}) {
    const sustentos::Contexto c{empresa, "PEN", &indice, std::move(destino)};
    auto r = sustentos::analizar_sustento(c, {nombre, bytes});
    if (!r) return r.error();
    return r->clase + " " + r->documento->at("id").get<std::string>().substr(35) + " " +
           r->detalle["estado"].get<std::string>() + " · " + r->detalle["motivo"].get<std::string>();
  }

  std::map<std::string, Json> indice;
};

TEST_F(Analisis, ClavesDeNombre) {
  const auto k = clave_de_nombre("20123456789-01-F001-123.XML");
  EXPECT_EQ(k, "20123456789|01|F001|123");
  EXPECT_EQ(clave_de_nombre("20123456789-01-f001-00000123.xml"), k);
  EXPECT_EQ(clave_de_nombre("R-20123456789-01-F001-123.xml"), k);
  for (const char* sin : {"factura.xml", "2012345678-01-F001-123.xml", "20123456789-01-F001-1-2.xml", "20123456789-01-F001.xml"})
    EXPECT_EQ(clave_de_nombre(sin), std::nullopt) << sin;
  EXPECT_TRUE(indice.contains(*k));
}

TEST_F(Analisis, Resultados) {
  const std::string xml = ComprobanteXml{}.texto();
  ComprobanteXml otro_receptor;
  otro_receptor.receptor = "20999999999";
  ComprobanteXml venta;
  venta.id = "E001-123", venta.emisor = empresa, venta.receptor = "10456789012";
  ComprobanteXml recibo;
  recibo.tipo = "02";
  ComprobanteXml sin_guion;
  sin_guion.id = "F001123";
  const std::string pdf = pdf_de();
  const std::pair<std::pair<std::string, std::string>, std::string> casos[] = {
      {{"factura.xml", xml}, "XML 1 Coincide · Base, IGV y total coinciden."},
      {{"20123456789-01-f001-00000123.XML", xml}, "XML 1 Coincide · Base, IGV y total coinciden."},
      {{"20123456789-01-F001-124.xml", xml}, "El nombre del archivo y la identidad XML no coinciden"},
      {{"a.xml", otro_receptor.texto()}, "Identificación del receptor distinta"},
      {{"venta.xml", venta.texto()}, "XML 2 Coincide · Base, IGV y total coinciden."},  // customer "-": no check
      {{"a.xml", recibo.texto()}, "Tipo de factura o boleta no admitido"},
      {{"a.xml", sin_guion.texto()}, "Serie y número inválidos"},
      {{"a.xml", "<Order/>"}, "Se esperaba un comprobante UBL o CDR"},
      {{"a.xml", "<Invoice"}, "XML incompleto o con varias raíces"},
      {{"R-20123456789-01-F001-123.xml", cdr_xml("F001-123", "0", "")}, "CDR 1 Coincide · Respuesta CDR · código 0"},
      {{"respuesta.xml", cdr_xml("F001-123", "0", "")}, "Falta tipo en CDR. Usa R-RUC-tipo-serie-número.xml"},
      {{"respuesta.xml", cdr_xml("F001-123", "4001", "01")}, "CDR 1 Revisar · Respuesta CDR · código 4001"},
      {{"R-20123456789-01-F001-9.xml", cdr_xml("F001-123", "0", "01")}, "El archivo y la referencia del CDR no coinciden"},
      {{"respuesta.xml", cdr_xml("F001123", "0", "01")}, "Referencia CDR inválida"},
      {{"20123456789-01-F001-123.pdf", pdf}, "PDF 1 Revisar · Verifica visualmente el PDF antes de vincularlo."},
      {{"20123456789-01-F001-999.pdf", pdf}, "No se encontró el comprobante en la empresa y período activos"},
      {{"20123456789-01-F001-123.pdf", "%PDF-1.4 sin fin"}, "PDF inválido"},
      {{"escaneo.pdf", pdf}, "Usa RUC-tipo-serie-número.pdf o adjúntalo desde el documento"},
      {{"foto.jpg", pdf}, "Solo XML, PDF o ZIP"},
  };
  for (const auto& [archivo, esperado] : casos) EXPECT_EQ(analizar(archivo.first, archivo.second), esperado) << archivo.first;
  EXPECT_EQ(analizar("escaneo.pdf", pdf, "c0000000-0000-4000-8000-000000000002"),
            "PDF 2 Revisar · Verifica visualmente el PDF antes de vincularlo.");
  EXPECT_EQ(analizar("escaneo.pdf", pdf, "c0000000-0000-4000-8000-000000000009"), "Selecciona el comprobante");

  std::string antiguo = xml;  // the supplier as CustomerAssignedAccountID
  const auto desde = antiguo.find("<cac:AccountingSupplierParty>");
  const auto hasta = antiguo.find("</cac:AccountingSupplierParty>");
  antiguo.replace(desde, hasta - desde,
                  "<cac:AccountingSupplierParty><cbc:CustomerAssignedAccountID>20123456789</cbc:CustomerAssignedAccountID>");
  EXPECT_EQ(analizar("a.xml", antiguo), "XML 1 Coincide · Base, IGV y total coinciden.");
}

}  // namespace
}  // namespace zulk::pruebas
