// The import of supporting documents through the dispatcher against the real database: the
// preview and its confirmation, the store's keys and locks, the tray and the download, and a
// forged direct call.

#include <barrier>
#include <thread>

#include "comun/base64.hpp"
#include "comun/sha256.hpp"
#include "comun/zip.hpp"
#include "db/binario.hpp"
#include "documentos/entorno_documentos.hpp"
#include "sustentos/ubl_fixture.hpp"

namespace zulk::pruebas {
namespace {

class Importacion : public PruebaDocumentos {
 protected:
  void SetUp() override {
    PruebaDocumentos::SetUp();
    uno_id = guardar("Manual", factura("F001", "123"));
    dos_id = guardar("Manual", factura("F001", "124", "118.01"));
    redondeo.id = "F001-124", redondeo.total = "118.01", redondeo.lineas = {{"100.004", "18.004"}};
  }

  static Json periodo(int mes = 3) { return {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}}; }
  static Json archivo(const std::string& nombre, const std::string& bytes) {
    return {{"nombre", nombre}, {"contenido", comun::a_base64(bytes)}};
  }
  static Json argumentos(const Json& archivos, const Json& seleccion = nullptr, const Json& destino = nullptr) {
    return {{"periodo", periodo()}, {"archivos", archivos}, {"seleccion", seleccion}, {"destino", destino}};
  }
  Contestacion importar(Equipo& e, const Json& archivos, const Json& seleccion = nullptr, const Json& destino = nullptr) {
    return e.llamar("importar_sustentos", argumentos(archivos, seleccion, destino));
  }
  Json previa(const Json& archivos, const Json& destino = nullptr) {
    return admin().ok("importar_sustentos", argumentos(archivos, nullptr, destino));
  }
  // The keys of the rows that have one.
  static Json claves(const Json& filas) {
    Json k = Json::array();
    for (const auto& f : filas)
      if (f.contains("clave")) k.push_back(f["clave"]);
    return k;
  }
  std::string guardados() { return uno("SELECT count(*) FROM public.sustentos_documento"); }

  std::string uno_id, dos_id;
  const std::string xml = ComprobanteXml{}.texto();
  ComprobanteXml redondeo;
};

TEST_F(Importacion, VistaPreviaYConfirmacion) {
  const std::string pdf = pdf_de();
  const Json archivos = Json::array(
      {archivo("lote.zip", zip_de({{"xml/20123456789-01-F001-123.xml", xml},
                                   {"xml/20123456789-01-F001-124.xml", redondeo.texto()},
                                   {"R-20123456789-01-F001-123.xml", cdr_xml("F001-123")},
                                   {"20123456789-01-F001-123.pdf", pdf},
                                   {"leeme.txt", "x"}})),
       archivo("copia.xml", xml), archivo("foto.jpg", "x")});
  const Json filas = previa(archivos);
  EXPECT_EQ(guardados(), "0");
  EXPECT_EQ(admin().ok("importar_sustentos", {{"periodo", periodo()}, {"archivos", archivos}}), filas);
  ASSERT_EQ(filas.size(), 6u) << filas.dump(1);
  const auto fila = [&](std::size_t i) {
    const Json& f = filas[i];
    return f.value("nombre", "") + " " + f.value("clase", "") + " " + f.value("estado", "") + " " + f.value("error", "") +
           " " + f.value("comprobante", "") + " " + f.value("libro", "");
  };
  EXPECT_EQ(fila(0), "20123456789-01-F001-123.xml XML Coincide  F001-123 RCE");
  EXPECT_EQ(fila(1), "20123456789-01-F001-124.xml XML Redondeo  F001-124 RCE");
  EXPECT_EQ(fila(2), "R-20123456789-01-F001-123.xml CDR Coincide  F001-123 RCE");
  EXPECT_EQ(fila(3), "20123456789-01-F001-123.pdf PDF Revisar  F001-123 RCE");
  EXPECT_EQ(fila(4), "copia.xml XML Coincide Archivo duplicado F001-123 RCE");
  EXPECT_EQ(fila(5), "foto.jpg   Solo XML, PDF o ZIP  ");
  EXPECT_EQ(filas[0]["clave"], uno_id + ":XML:" + comun::sha256_hex(xml));
  EXPECT_EQ(filas[0]["huella"], comun::sha256_hex(xml));
  EXPECT_EQ(filas[0]["tercero"], "Proveedor SAC");
  EXPECT_EQ(filas[1]["total"], "118.01");
  EXPECT_FALSE(filas[4].contains("clave") || filas[5].contains("clase"));

  EXPECT_EQ(mensaje(admin(), "importar_sustentos", argumentos(archivos, Json::array())),
            "Cambió la selección o ya se guardó. Repite la vista previa.");
  EXPECT_EQ(admin().ok("importar_sustentos", argumentos(archivos, claves(filas))), filas);
  EXPECT_EQ(guardados(), "4");
  // Stored in ascending document id order, whatever the request's.
  const std::string orden = uno("SELECT string_agg(documento::text, ',' ORDER BY creado) FROM public.sustentos_documento");
  const std::string primero = std::min(uno_id, dos_id), segundo = std::max(uno_id, dos_id);
  EXPECT_TRUE(orden.starts_with(primero) && orden.ends_with(segundo)) << orden;
  EXPECT_EQ(mensaje(admin(), "importar_sustentos", argumentos(archivos, claves(filas))),
            "Cambió la selección o ya se guardó. Repite la vista previa.");

  // Already stored: the same bytes are a duplicate, other bytes do not replace the original.
  ComprobanteXml otra = ComprobanteXml{};
  otra.lineas[0].descripcion = "Otra descripción";
  const Json despues = previa(Json::array({archivo("a.xml", xml), archivo("b.xml", otra.texto())}));
  EXPECT_EQ(despues[0]["error"], "Archivo duplicado");
  EXPECT_EQ(despues[1]["error"], "Ya existe otro original de esta clase. No se reemplazó");

  // The tray: each original under its class with author and fingerprint; the XML's operation.
  std::map<std::string, Json> por_id;
  for (const auto& d : bandeja()) por_id[d["id"]] = d;
  const Json& s = por_id[uno_id]["sustentos"];
  ASSERT_EQ(s.size(), 3u) << s.dump();
  EXPECT_EQ(s["XML"]["huella"], comun::sha256_hex(xml));
  EXPECT_EQ(s["XML"]["nombre"], "20123456789-01-F001-123.xml");
  EXPECT_EQ(s["XML"]["autor"], "Administrador");
  EXPECT_EQ(s["XML"]["base"], "100.00");
  EXPECT_TRUE(s["XML"]["creado"].is_string());
  EXPECT_EQ(s["PDF"]["huella"], comun::sha256_hex(pdf));
  EXPECT_EQ(s["CDR"]["motivo"], "Respuesta CDR · código 0");
  EXPECT_EQ(por_id[uno_id]["especial"]["xml"], Json::parse(R"({"avisos":[],"referencias":[]})"));
  EXPECT_EQ(por_id[dos_id]["sustentos"]["XML"]["centimos"], 1);

  const Json bajada = admin().ok("descargar_sustento", {{"periodo", periodo()}, {"documento", uno_id}, {"clase", "PDF"}});
  EXPECT_EQ(comun::de_base64(bajada.get<std::string>()).value_or(""), pdf);
  EXPECT_EQ(mensaje(admin(), "descargar_sustento", {{"periodo", periodo(2)}, {"documento", uno_id}, {"clase", "PDF"}}),
            "No se encontró el adjunto");
  auto otro_mes = como(admin(), "SELECT public.leer_sustento($1, 2024, 2, $2::uuid, 'PDF') IS NULL", std::string(ruc), uno_id);
  ASSERT_TRUE(otro_mes.has_value()) << otro_mes.error();
  EXPECT_EQ(otro_mes->texto(0, 0), "t");

  // Withdrawing the document removes its originals; so does deleting the company.
  admin().ok("retirar_documento", {{"empresa", ruc}, {"id", uno_id}});
  EXPECT_EQ(guardados(), "1");
  EXPECT_EQ(mensaje(admin(), "descargar_sustento", {{"periodo", periodo()}, {"documento", uno_id}, {"clase", "XML"}}),
            "No se encontró el adjunto");
  admin().ok("eliminar_empresa", {{"ruc", ruc}});
  EXPECT_EQ(guardados(), "0");
}

TEST_F(Importacion, ConflictosYCambios) {
  // Two PDFs for one document: both may be chosen, but not stored together.
  const Json pdfs = Json::array({archivo("20123456789-01-F001-123.pdf", pdf_de("uno")),
                                 archivo("otra.zip", zip_de({{"20123456789-01-F001-00123.PDF", pdf_de("dos")}}))});
  const Json filas = previa(pdfs);
  ASSERT_EQ(claves(filas).size(), 2u) << filas.dump();
  EXPECT_EQ(filas[0]["conflicto"], true);
  EXPECT_EQ(filas[1]["conflicto"], true);
  EXPECT_EQ(mensaje(admin(), "importar_sustentos", argumentos(pdfs, claves(filas))),
            "El sustento ya se archivó. Actualiza la vista previa sin reemplazar el original");
  EXPECT_EQ(guardados(), "0");

  // From a document's sheet, a file of another document is not taken.
  const Json otro = previa(Json::array({archivo("a.xml", xml)}), dos_id);
  EXPECT_EQ(otro[0]["error"], "El archivo corresponde a otro comprobante");
  EXPECT_FALSE(otro[0].contains("clave"));
  const Json propio = previa(Json::array({archivo("escaneo.pdf", pdf_de())}), uno_id);
  EXPECT_EQ(propio[0]["clase"], "PDF");

  // A document edited between preview and confirmation: the repeated analysis no longer
  // gives the previewed key.
  const Json uno_xml = Json::array({archivo("a.xml", xml)});
  const Json k = claves(previa(uno_xml));
  exigir(superusuario().ejecutar("UPDATE public.documentos_tributarios SET datos = datos || '{\"base\":\"100.01\"}' "
                                 "WHERE id = $1::uuid", uno_id));
  EXPECT_EQ(previa(uno_xml)[0]["error"], "Difiere base: XML 100.00 · registro 100.01");
  EXPECT_EQ(mensaje(admin(), "importar_sustentos", argumentos(uno_xml, k)),
            "Cambió la selección o ya se guardó. Repite la vista previa.");
  exigir(superusuario().ejecutar("UPDATE public.documentos_tributarios SET datos = datos || '{\"base\":\"100.00\"}' "
                                 "WHERE id = $1::uuid", uno_id));
  // Other bytes than those previewed.
  ComprobanteXml cambiado;
  cambiado.lineas[0].cantidad = "2";
  EXPECT_EQ(mensaje(admin(), "importar_sustentos", argumentos(Json::array({archivo("a.xml", cambiado.texto())}), k)),
            "Cambió la selección o ya se guardó. Repite la vista previa.");
  EXPECT_EQ(guardados(), "0");

  // A month closed in SIRE refuses the store.
  cerrar_sire(3);
  const Json k2 = claves(previa(uno_xml));
  EXPECT_TRUE(mensaje(admin(), "importar_sustentos", argumentos(uno_xml, k2)).starts_with("El período 3/2024 está cerrado"));
}

TEST_F(Importacion, DosSesionesConfirmanElMismoOriginal) {
  auto otra = estacion("admin", "administrador");
  const Json archivos = Json::array({archivo("a.xml", xml)});
  for (int ronda = 0; ronda < 20; ++ronda) {
    exigir(superusuario().ejecutar("DELETE FROM public.sustentos_documento"));
    const Json k = claves(previa(archivos));
    std::barrier salida(2);
    Contestacion suya;
    std::thread t([&] {
      salida.arrive_and_wait();
      suya = importar(*otra, archivos, k);
    });
    salida.arrive_and_wait();
    const Contestacion mia = importar(admin(), archivos, k);
    t.join();
    ASSERT_NE(mia.ok, suya.ok) << mia.valor << " / " << suya.valor;
    const std::string perdida = Json::parse(mia.ok ? suya.valor : mia.valor);
    EXPECT_TRUE(perdida == "El sustento ya se archivó. Actualiza la vista previa sin reemplazar el original" ||
                perdida == "Cambió la selección o ya se guardó. Repite la vista previa.")
        << perdida;
    EXPECT_EQ(guardados(), "1");
  }
}

TEST_F(Importacion, LlamadaDirectaConRegistroFalso) {
  std::string ficha = uno("SELECT (datos - 'camposRce' - 'camposRvie')::text FROM public.documentos_tributarios "
                                "WHERE id = $1::uuid", uno_id);
  const auto archivar = [&](Equipo& e, const std::string& clase, const std::string& bytes, const Json& meta) {
    auto r = como(e, "SELECT public.archivar_sustento($1, 2024, 3, $2::uuid, $3, 'a', $4::bytea, $5::jsonb, $6::jsonb)",
                  std::string(ruc), uno_id, clase, "\\x" + [&] {
                    std::string h;
                    for (unsigned char c : bytes) h += fmt::format("{:02x}", c);
                    return h;
                  }(), meta.dump(), ficha);
    return r ? std::string("stored") : r.error();
  };
  const Json bueno = {{"estado", "Coincide"}, {"motivo", "m"}, {"items", Json::array()}, {"fecha", "2024-03-10"},
                      {"moneda", "PEN"}, {"emisor", "20123456789"}, {"base", "100.00"}, {"igv", "18.00"}, {"total", "118.00"}};
  const std::string revisa = "Revisa el sustento y los datos del comprobante";
  const auto con = [&](const char* clave, const Json& valor) {
    Json m = bueno;
    m[clave] = valor;
    return m;
  };
  const std::tuple<std::string, std::string, std::string, Json> casos[] = {
      {"other base", "XML", "x", con("base", "1.00")},
      {"other total", "XML", "x", con("total", "117.00")},
      {"a rounding that is not one", "XML", "x", con("estado", "Redondeo")},
      {"another issuer", "XML", "x", con("emisor", "20999999999")},
      {"no items", "XML", "x", con("items", nullptr)},
      {"an unknown state", "XML", "x", con("estado", "Aprobado")},
      {"a PDF without its end", "PDF", "%PDF-1.4", {{"estado", "Revisar"}}},
      {"a PDF claimed to match", "PDF", pdf_de(), {{"estado", "Coincide"}}},
      {"a CDR claimed to match", "CDR", "x", {{"estado", "Coincide"}, {"motivo", "Respuesta CDR · código 2"}}},
  };
  for (const auto& [nombre, clase, bytes, meta] : casos) EXPECT_EQ(archivar(admin(), clase, bytes, meta), revisa) << nombre;
  EXPECT_EQ(guardados(), "0");
  // The document as the caller last read it must still be the stored one.
  const std::string vigente = ficha;
  Json editada = Json::parse(ficha);
  editada["razonSocial"] = "Otra";
  ficha = editada.dump();
  EXPECT_EQ(archivar(admin(), "XML", "x", bueno), "El comprobante cambió o no corresponde al período. Actualiza la vista previa");
  ficha = vigente;
  EXPECT_EQ(archivar(admin(), "XML", "x", bueno), "stored");
  // The role keeps no right on the table itself.
  EXPECT_FALSE(como(admin(), "SELECT count(*) FROM public.sustentos_documento").has_value());
  auto ajena = estacion("ana", "asistente");
  EXPECT_EQ(archivar(*ajena, "PDF", pdf_de(), {{"estado", "Revisar"}}), "Sin acceso a esta empresa");
}

// The confirmation's own call: one refused file refuses the whole batch, the batch must carry
// one content a file, and any byte survives the call.
TEST_F(Importacion, LoteDirecto) {
  const Json ficha = Json::parse(uno("SELECT (datos - 'camposRce' - 'camposRvie')::text FROM "
                                     "public.documentos_tributarios WHERE id = $1::uuid", uno_id));
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  const std::string pdf = pdf_de(bytes + "\"\\{},");
  const Json xml_bueno = {{"documento", uno_id}, {"clase", "XML"}, {"nombre", "a.xml"}, {"ficha", ficha},
                          {"detalle", {{"estado", "Coincide"}, {"motivo", "m"}, {"items", Json::array()},
                                       {"fecha", "2024-03-10"}, {"moneda", "PEN"}, {"emisor", "20123456789"},
                                       {"base", "100.00"}, {"igv", "18.00"}, {"total", "118.00"}}}};
  const auto pdf_con = [&](const char* estado) {
    return Json{{"documento", uno_id}, {"clase", "PDF"}, {"nombre", "a.pdf"}, {"ficha", ficha},
                {"detalle", {{"estado", estado}}}};
  };
  const auto archivar = [&](Equipo& e, const Json& lote, const std::vector<std::string_view>& contenidos) {
    auto r = como(e, "SELECT public.archivar_sustentos($1, 2024, 3, $2::jsonb, $3)", std::string(ruc), lote.dump(),
                  db::arreglo_bytea(contenidos));
    return r ? std::string("stored") : r.error();
  };
  const std::string revisa = "Revisa el sustento y los datos del comprobante";
  EXPECT_EQ(archivar(admin(), Json::array({xml_bueno, pdf_con("Coincide")}), {xml, pdf}), revisa);
  EXPECT_EQ(archivar(admin(), Json::array({xml_bueno, pdf_con("Revisar")}), {xml}), revisa);
  EXPECT_EQ(archivar(admin(), xml_bueno, {xml}), revisa);
  // The first file refused, in the order given, gives the message.
  Json otra_ficha = xml_bueno;
  otra_ficha["ficha"]["razonSocial"] = "Otra";
  EXPECT_EQ(archivar(admin(), Json::array({pdf_con("Coincide"), otra_ficha}), {pdf, xml}), revisa);
  EXPECT_EQ(archivar(admin(), Json::array({otra_ficha, pdf_con("Coincide")}), {xml, pdf}),
            "El comprobante cambió o no corresponde al período. Actualiza la vista previa");
  EXPECT_EQ(guardados(), "0");
  auto ajena = estacion("ana", "asistente");
  EXPECT_EQ(archivar(*ajena, Json::array({pdf_con("Revisar")}), {pdf}), "Sin acceso a esta empresa");

  EXPECT_EQ(archivar(admin(), Json::array({xml_bueno, pdf_con("Revisar")}), {xml, pdf}), "stored");
  EXPECT_EQ(guardados(), "2");
  const Json bajada = admin().ok("descargar_sustento", {{"periodo", periodo()}, {"documento", uno_id}, {"clase", "PDF"}});
  EXPECT_EQ(comun::de_base64(bajada.get<std::string>()).value_or(""), pdf);
  EXPECT_EQ(archivar(admin(), Json::array({pdf_con("Revisar")}), {pdf_de("otro")}),
            "El sustento ya se archivó. Actualiza la vista previa sin reemplazar el original");
}

}  // namespace
}  // namespace zulk::pruebas
