// The document tray: the month's documents of a register with their vouchers, the rounding
// proposal, the special data and earlier templates; and the withdrawal of a hand-typed purchase.

#include "documentos/entorno_documentos.hpp"

namespace zulk::pruebas {
namespace {

// Adds to the shared document fixture a lookup of tray rows and a builder of raw SIRE rows.
class Bandeja : public PruebaDocumentos {
 protected:
  // The tray rows by their number.
  std::map<std::string, Json> por_numero(const Json& filas) {
    // The key is the number alone, without the series: of two rows with the same number, only the
    // later one is kept.
    std::map<std::string, Json> m;
    for (const auto& f : filas) m[f["referencia"].get<std::string>()] = f;
    return m;
  }
  // A SIRE purchase row with its fields by position, as the proposal reader gives them.
  static Json campos(std::map<int, std::string> valores, int largo = 40) {
    // The map is taken by value because operator[] needs one it may change. Positions not named
    // become empty strings, so a row always has its full width, 40 fields unless told otherwise.
    Json c = Json::array();
    for (int i = 0; i < largo; ++i) c.push_back(valores.count(i) ? valores[i] : "");
    return c;
  }
};

TEST_F(Bandeja, RegistroOrdenYAsientos) {
  // A month without documents gives an empty array, not null.
  EXPECT_EQ(bandeja(), Json::array());
  EXPECT_EQ(mensaje(admin(), "listar_documentos", {{"periodo", {{"ruc", ruc}, {"ejercicio", 2025}, {"mes", 3}}}}),
            "Abre primero el período contable");
  Json sire = factura("F001", "3", "118.00", "2024-03-05");
  sire["camposRce"] = campos({{0, "20100000001"}});
  guardar("SIRE", sire);
  guardar("Manual", factura("F001", "2", "118.00", "2024-03-09"));
  guardar("Manual", factura("E001", "9", "118.00", "2024-03-09"));
  guardar("Manual", {{"tipoDocumento", "50"}, {"serieDocumento", "118"}, {"referencia", "1"}, {"anioDam", "2024"},
                     {"fechaDocumento", "2024-03-01"}, {"razonSocial", "Aduanas"}, {"moneda", "USD"},
                     {"base", "1"}, {"igv", "1"}, {"total", "2"}});
  // Same company and month but the sales register: it must not appear among the purchases read
  // next.
  guardar("SIRE", factura("B001", "1"), Libro::RVIE);

  // E001-9 and F001-2 share 9 March and are ordered by series, F001-3 follows with 5 March, and
  // 118-1 comes last with 1 March although its series would sort before the letters.
  const Json compras = bandeja();
  std::vector<std::string> orden;
  for (const auto& f : compras) orden.push_back(f["serieDocumento"].get<std::string>() + "-" + f["referencia"].get<std::string>());
  // Newest emission first, then by identity.
  EXPECT_EQ(orden, (std::vector<std::string>{"E001-9", "F001-2", "F001-3", "118-1"}));
  // The third row is F001-3, the one saved from SIRE. Its raw fields were stored with it but are
  // not sent to the tray.
  const Json& fila = compras[2];
  EXPECT_FALSE(fila.contains("camposRce"));
  EXPECT_EQ(fila["origen"], "SIRE");
  EXPECT_TRUE(fila["redondeoPosible"].is_null());
  EXPECT_EQ(fila["asientos"], Json::array());
  EXPECT_EQ(fila["sustentos"], Json::object());
  EXPECT_TRUE(fila["antecedente"].is_null());
  // The field is present with null and not left out, also for a document typed by hand.
  EXPECT_TRUE(compras[0]["redondeoPosible"].is_null() && compras[0].contains("redondeoPosible"));
  const Json ventas = bandeja(Libro::RVIE);
  ASSERT_EQ(ventas.size(), 1u);
  EXPECT_EQ(ventas[0]["libro"], "RVIE");

  // Links made before the control (historical) all show, oldest first.
  const std::string id = fila["id"];
  // The later date is recorded first and so gets number 1, the earlier date number 2. The expected
  // order therefore shows that vouchers are sorted by date and not by number.
  Json tarde = asiento(nullptr, "01", "2024-03-20");
  Json temprano = asiento(nullptr, "01", "2024-03-02");
  ASSERT_GT(numero(tarde), 0);
  ASSERT_GT(numero(temprano), 0);
  for (const Json& v : {tarde, temprano})
    exigir(superusuario().ejecutar("INSERT INTO public.documentos_asientos (ruc, documento, comprobante, historico) "
                                   "VALUES ($1, $2::uuid, $3::uuid, true)",
                                   std::string(ruc), id, v["id"].get<std::string>()));
  const Json asientos = bandeja()[2]["asientos"];
  ASSERT_EQ(asientos.size(), 2u);
  EXPECT_EQ(asientos[0], (Json{{"id", temprano["id"]}, {"subdiario", "01"}, {"numero", 2}, {"fecha", "2024-03-02"}}));
  EXPECT_EQ(asientos[1]["fecha"], "2024-03-20");
}

TEST_F(Bandeja, RedondeoSire) {
  // Builds a purchase whose total is one cent above base plus tax, then applies the changes of the
  // case. "campo16" writes into the raw row, null removes a field, and any other value replaces
  // it.
  auto sire = [&](const std::string& numero, std::map<std::string, Json> cambios) {
    Json d = factura("F010", numero, "118.01");
    d["camposRce"] = campos({{0, "20100000001"}});
    for (auto& [k, v] : cambios) {
      if (k == "campo16") d["camposRce"][16] = v;
      else if (v.is_null()) d.erase(k);
      else d[k] = v;
    }
    return d;
  };
  // The proposal moves the base so that it adds up with the tax: 118.01 less 18.00 gives 100.01,
  // and 117.99 less 18.00 gives 99.99. Only a difference of one cent counts, so 118.02 gets none.
  // Other amounts that are zero do not stand in the way, while 0.50 of ISC or a second base of
  // 10.00 does.
  struct Caso {
    const char* nombre;
    Json doc;
    Json propuesta;
  } casos[] = {
      {"un céntimo de más", sire("1", {}),
       {{"original", "100.00"}, {"ajustada", "100.01"}, {"diferencia", "0.01"}, {"igv", "18.00"}, {"total", "118.01"}}},
      {"un céntimo de menos", sire("2", {{"total", "117.99"}}),
       {{"original", "100.00"}, {"ajustada", "99.99"}, {"diferencia", "-0.01"}, {"igv", "18.00"}, {"total", "117.99"}}},
      {"ceros escritos", sire("3", {{"isc", "0.00"}, {"otros", "0"}, {"campo16", "0.00"}}),
       {{"original", "100.00"}, {"ajustada", "100.01"}, {"diferencia", "0.01"}, {"igv", "18.00"}, {"total", "118.01"}}},
      {"dos céntimos", sire("4", {{"total", "118.02"}}), nullptr},
      {"con ISC", sire("5", {{"isc", "0.50"}}), nullptr},
      {"nota de crédito", sire("6", {{"tipoDocumento", "07"}}), nullptr},
      {"base con un decimal", sire("7", {{"base", "100.0"}}), nullptr},
      {"segunda base gravada", sire("8", {{"campo16", "10.00"}}), nullptr},
      {"sin la fila de SIRE", sire("9", {{"camposRce", nullptr}}), nullptr},
  };
  Json lista = Json::array();
  for (const auto& c : casos) lista.push_back(c.doc);
  // One null for each document means that none was refused. Otherwise a case expecting no proposal
  // could pass simply because its row is missing.
  ASSERT_EQ(razones("SIRE", lista), Json(std::vector<Json>(lista.size(), nullptr)));
  // Only SIRE documents are proposed a rounding.
  guardar("Manual", factura("F010", "10", "118.01"));
  auto filas = por_numero(bandeja());
  // The cases are numbered from 1 in the order of the table, so index i belongs to document i + 1.
  for (int i = 0; i < static_cast<int>(std::size(casos)); ++i)
    EXPECT_EQ(filas[std::to_string(i + 1)]["redondeoPosible"], casos[i].propuesta) << casos[i].nombre;
  EXPECT_TRUE(filas["10"]["redondeoPosible"].is_null());
}

// A note shows the document it modifies, looked up in any month, and its reference fields.
TEST_F(Bandeja, NotasYDatosEspeciales) {
  // Saved in February while the note goes into March, so the lookup has to leave the month being
  // shown.
  guardar("Manual", factura("F001", "7", "236.00", "2024-02-10"), Libro::RCE, 2);
  Json nota = factura("FC01", "1", "-118.00");
  nota["tipoDocumento"] = "07";
  // Positions 27, 28, 29 and 31 give date, type, series and number of the modified document; 30 is
  // filled with "no" to show that it is skipped. The number "0007" must find the document saved as
  // "7", so leading zeros do not count in the search.
  nota["camposRce"] = campos({{0, "x"}, {27, "10/02/2024"}, {28, "01"}, {29, "F001"}, {30, "no"}, {31, "0007"}, {37, "1234"}});
  guardar("SIRE", nota);
  Json venta = factura("B001", "4", "50.00", "2024-03-01", "20777777777");
  // With an identity on the sale, that number is shown as the third party and not the 20777777777
  // given to factura.
  venta["identidad"] = "44556677";
  guardar("SIRE", venta, Libro::RVIE);
  Json nota_venta = factura("BC01", "1", "-50.00");
  nota_venta["tipoDocumento"] = "07";
  // In a sales row the four reference fields are next to each other, from 28 to 31, with none to
  // skip.
  nota_venta["camposRvie"] = campos({{28, "01/03/2024"}, {29, "03"}, {30, "B001"}, {31, "4"}});
  nota_venta["camposRvie"][29] = "01";
  guardar("SIRE", nota_venta, Libro::RVIE);

  const Json compra = por_numero(bandeja())["1"];
  EXPECT_EQ(compra["referenciaNota"], Json::array({"10/02/2024", "01", "F001", "0007"}));
  // The reference keeps the text of the raw row, 10/02/2024 and 0007, while the details of the
  // original come from the stored document. Field 37 supplies the spot value.
  EXPECT_EQ(compra["especial"], (Json{{"original", {{"fecha", "2024-02-10"}, {"moneda", "PEN"}, {"tercero", "20123456789"},
                                                     {"periodo", "202402"}, {"total", "236.00"}, {"conAsiento", false}}},
                                      {"spot", "1234"}}));
  EXPECT_TRUE(por_numero(bandeja(Libro::RCE, 2))["7"]["referenciaNota"].is_null());
  const auto ventas = por_numero(bandeja(Libro::RVIE));
  EXPECT_EQ(ventas.at("1")["referenciaNota"], Json::array({"01/03/2024", "01", "B001", "4"}));
  EXPECT_EQ(ventas.at("1")["especial"]["original"]["tercero"], "44556677");
  EXPECT_EQ(ventas.at("4")["especial"], Json::object());
}

// The template of earlier batches for the same supplier, type and taxed state, when the five
// newest of them agree on one template version.
TEST_F(Bandeja, AntecedenteDeLotes) {
  // Makes one posted February document with everything the search needs: the document, a voucher
  // linked to it with template and version, and the batch row. The voucher and the batch row carry
  // the same batch id, which ties them together.
  auto lote_de = [&](const std::string& n, const std::string& version, const std::string& fecha) {
    const std::string doc = guardar("Manual", factura("F050", n, "118.00", "2024-02-01"), Libro::RCE, 2);
    Json datos = asiento(factura("F050", n, "118.00", "2024-02-01"), "11", fecha);
    const std::string lote = nuevo_id();
    datos.update({{"documentoId", doc}, {"lote", lote}, {"codigoPlantilla", "A"}, {"versionPlantilla", version}});
    EXPECT_GT(numero(datos, 2), 0);
    // Written directly to the table with an empty list of vouchers and whichever user comes first,
    // since the test needs only the row with this id.
    exigir(superusuario().ejecutar("INSERT INTO public.lotes_asientos (id, ruc, ejercicio, mes, libro, usuario, asientos) "
                                   "SELECT $1::uuid, $2, 2024, 2, 'RCE', id, '[]' FROM public.usuarios_sistema LIMIT 1",
                                   lote, std::string(ruc)));
  };
  lote_de("1", "1", "2024-02-05");
  guardar("Manual", factura("F060", "1"));
  EXPECT_TRUE(bandeja()[0]["antecedente"].is_null()) << "one earlier document is no pattern";
  // Two documents with the same template and version are enough for a suggestion, and the count
  // reported is 2.
  lote_de("2", "1", "2024-02-06");
  const Json con_igv = bandeja()[0];
  EXPECT_EQ(con_igv["antecedente"], (Json{{"codigo", "A"}, {"version", "1"}, {"cantidad", 2}}));
  // Untaxed documents and other suppliers are other groups.
  Json sin_igv = factura("F061", "1");
  // A tax of 0.00 makes it an untaxed document, which does not inherit the template of the taxed
  // ones from the same supplier.
  sin_igv["igv"] = "0.00";
  guardar("Manual", sin_igv);
  guardar("Manual", factura("F062", "1", "118.00", "2024-03-10", "20888888888"));
  for (const auto& f : bandeja()) {
    if (f["serieDocumento"] != "F060") {
      EXPECT_TRUE(f["antecedente"].is_null()) << f["serieDocumento"];
    }
  }
  // Another version among the five newest breaks the pattern.
  lote_de("3", "2", "2024-02-07");
  EXPECT_TRUE(por_numero(bandeja())["1"]["antecedente"].is_null());
}

// Only a purchase typed by hand, not posted, of the same company and in an open period can be
// withdrawn. Each refusal is tried before the one withdrawal that succeeds.
TEST_F(Bandeja, Retiro) {
  const std::string manual = guardar("Manual", factura("F001", "1"));
  const std::string sire = guardar("SIRE", factura("F001", "2"));
  const std::string contabilizado = guardar("Manual", factura("F001", "3"));
  Json datos = asiento(factura("F001", "3"));
  // The link to the stored document is what makes it count as posted.
  datos["documentoId"] = contabilizado;
  ASSERT_GT(numero(datos), 0);
  empresa("20100000002", "PEN");
  // Called on the spot to obtain the id. The row is inserted directly into the second company's
  // books, so its id exists but does not belong to the company making the request.
  auto ajeno = [&] {
    auto c = superusuario();
    exigir(c.ejecutar("INSERT INTO public.documentos_tributarios (ruc, ejercicio, mes, datos, origen, usuario) "
                      "SELECT '20100000002', 2024, 3, $1, 'Manual', id FROM public.usuarios_sistema LIMIT 1",
                      db::Param::jsonb(factura("F001", "4").dump())));
    return uno("SELECT id::text FROM public.documentos_tributarios WHERE ruc = '20100000002'");
  }();
  auto retirar = [&](const std::string& id) { return admin().llamar("retirar_documento", {{"empresa", ruc}, {"id", id}}); };
  struct Caso {
    const char* nombre;
    std::string id;
    std::string mensaje;
  } casos[] = {
      {"de SIRE", sire, "La compra manual ya no está disponible"},
      {"contabilizado", contabilizado, "El documento ya está contabilizado"},
      {"de otra empresa", ajeno, "La compra manual ya no está disponible"},
      {"inexistente", nuevo_id(), "La compra manual ya no está disponible"},
  };
  // The answer is a JSON string, so it is parsed before comparing. A document of another company
  // gets the same text as an unknown id, so the message does not tell that it exists.
  for (const auto& c : casos) EXPECT_EQ(Json::parse(retirar(c.id).valor), c.mensaje) << c.nombre;
  // Uses the purchase that could otherwise be withdrawn, so the closed period is the only reason
  // left to refuse. Reopening it below makes the same call succeed.
  cerrar_sire(3);
  EXPECT_EQ(Json::parse(retirar(manual).valor),
            "El período 3/2024 está cerrado en Control SIRE. Un administrador o jefe debe reabrirlo.");
  cerrar_sire(3, false);
  EXPECT_TRUE(retirar(manual).ok);
  EXPECT_EQ(Json::parse(retirar(manual).valor), "La compra manual ya no está disponible");
  // Four documents were stored and one withdrawn: the SIRE one, the posted one and that of the
  // other company remain.
  EXPECT_EQ(uno("SELECT count(*) FROM public.documentos_tributarios"), "3");
}

TEST_F(Bandeja, RetiroContraContabilizadoSinInterbloqueo) {
  // A second station of its own, so that the withdrawal and the posting can meet on the same
  // document from separate sessions.
  auto otro = estacion("admin", "administrador");
  carreras_de_retiro(
      *otro,
      [&](Equipo& e, const std::string& id, const Json& doc) {
        // The voucher is built from the document in play and linked to it by id, so both
        // operations compete for the same row.
        Json datos = asiento(doc);
        datos["documentoId"] = id;
        return contabilizar(e, datos);
      },
      [](const Json&) { return "El documento seleccionado cambió. Vuelve a abrir Documentos tributarios"; });
}

}  // namespace
}  // namespace zulk::pruebas
