// The month's journal writes every voucher's detail out as text: that text is exactly what the
// same JSON prints as jsonb, and each voucher's detail is what asiento_origen answers.
#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {
namespace {

using DiarioTexto = PruebaRegistro;

// Posts one voucher of each shape the journal has to print, then checks the month's text against
// two references: the server's own jsonb printing and the answer of asiento_origen voucher by
// voucher. The vouchers are dated 2 to 7 March in that order, and the indexes used at the end rely
// on it.
TEST_F(DiarioTexto, ElTextoEsElDeJsonbYCadaDetalleElDeAsientoOrigen) {
  admin().ok("nuevo_tercero", {{"ruc", ruc},
                               {"datos",
                                {{"codigo", "C1"}, {"nombre", "Cliente \"Uno\""}, {"tipo", "Cliente"}, {"persona", "Jurídica"},
                                 {"documento", "RUC"}, {"numero", "20123456789"}, {"direccion", ""}}}});
  // The sheets go in before any voucher is posted, because the lines on 1212 and 6011 below carry
  // the annex and the destinations these sheets describe.
  hoja("1212", {{"clase", "A"}, {"anexo", "C"}});
  hoja("6011", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}});
  // Plain, with quotes, a backslash and accents in the description.
  numero(solicitud(nuevo_id(), "2024-03-02", claves["01"], {linea("1011", "5.00", "0.00"), linea("7011", "0.00", "5.00")},
                   "Cobro \"contado\" \\ señal ñandú"));
  // A common document on an annexed line.
  Json documento = solicitud(nuevo_id(), "2024-03-03", claves["05"],
                             {linea("1212", "118.00", "0.00"), linea("4011", "0.00", "18.00"), linea("7011", "0.00", "100.00")});
  documento["documentoComun"] = {{"tipoDocumento", "01"}, {"serieDocumento", "F001"}, {"referencia", "123"},
                                 {"fechaDocumento", "2024-03-03"}, {"rucTercero", "20123456789"}, {"razonSocial", "Uno"}};
  documento["lineas"][0]["anexo"] = "C1";
  documento["lineas"][0]["referencia"] = "F001-123";
  documento["lineas"][0]["modoDocumento"] = "comun";
  // update copies the six header fields into the line and overwrites keys of the same name, so
  // referencia becomes "123" at this point. The line's own reference, "F001-123", therefore has to
  // be set after the merge.
  documento["lineas"][0].update(documento["documentoComun"]);
  documento["lineas"][0]["numeroDocumento"] = "123";
  documento["lineas"][0]["referencia"] = "F001-123";
  numero(documento);
  // Automatic destination lines.
  Json destino = solicitud(nuevo_id(), "2024-03-04", claves["01"], {linea("6011", "40.00", "0.00"), linea("4212", "0.00", "40.00")});
  // The pair mirrors the purchase line on 6011: 901 is debited and 791 credited for 40.00, the
  // amounts the sheet of 6011 above leads to.
  destino["destinos"] = par(1, "6011", "901", "791", 10000, "40.00", true);
  numero(destino);
  // A dollar voucher at SUNAT's published rate of the day.
  exigir(superusuario().ejecutar("INSERT INTO public.cotizaciones_sunat (fecha, compra, venta) VALUES ('2024-03-05', 3.7, 3.75)"));
  Json dolares = solicitud(nuevo_id(), "2024-03-05", claves["02"], {linea("1041", "10.00", "0.00"), linea("7011", "0.00", "10.00")});
  dolares["monedaOperacion"] = "USD";
  dolares["tipoCambio"] = "3.75";
  dolares["modalidadCambio"] = "venta";
  dolares["fuenteCambio"] = "SUNAT";
  // Repeats the row just inserted for 5 March. tipoCambio is the venta of that row, 3.75, in
  // keeping with modalidadCambio; change one and the others must follow.
  dolares["cotizacionDia"] = {{"fecha", "2024-03-05"}, {"compra", "3.7"}, {"venta", "3.75"}, {"fuente", "SUNAT"}};
  numero(dolares);
  // A batch voucher edited afterwards: still from the batch.
  Json lote = solicitud(nuevo_id(), "2024-03-06", claves["01"], {linea("1011", "7.00", "0.00"), linea("7011", "0.00", "7.00")});
  lote["lote"] = nuevo_id();
  numero(lote);
  // The copy keeps the id, so this posting revises the voucher of 6 March instead of adding one:
  // the month ends with six vouchers, not seven. Its request no longer carries lote.
  Json edicion = lote;
  edicion.erase("lote");
  edicion["revisionAnterior"] = 1;
  edicion["glosa"] = "Corregido";
  numero(edicion);
  // A voucher migrated from MasterCont, its document in the source header.
  const std::string migrado = nuevo_id();
  // Inserted by SQL because such a voucher does not come through contabilizar. Its request keeps
  // the document under origen and has no documentoComun.
  exigir(superusuario().ejecutar(
      "INSERT INTO public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, moneda, usuario, solicitud) "
      "SELECT $1::uuid, $2, 2024, 3, '2024-03-07', 'General', 1, 'Migrado', 'PEN', id, $3::jsonb "
      "FROM public.usuarios_sistema LIMIT 1",
      migrado, std::string(ruc),
      Json{{"id", migrado}, {"migracion", {{"sistema", "mastercont"}}},
           {"origen", {{"codigo", "000123"}, {"fecha", "20240307"}, {"tipo", "01"}, {"serie", "E001"}, {"numero", "9"}}},
           {"lineas", {linea("6011", "9.00", "0.00"), {{"cuenta", "4212"}, {"debe", "0.00"}, {"haber", "9.00"},
                                                        {"referencia", "E001-9"}}}}}
          .dump()));
  // The direct insert above writes no partidas, so they are added here by hand, in the order and
  // with the amounts of the request's lineas.
  exigir(superusuario().ejecutar(
      "INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, debe, haber, referencia) "
      "VALUES ($1::uuid, $2, 1, '6011', 'Mercaderías', 9, 0, NULL), ($1::uuid, $2, 2, '4212', 'Facturas', 0, 9, 'E001-9')",
      migrado, std::string(ruc)));

  const Json r = admin().ok("consulta_diario", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}});
  ASSERT_TRUE(r.is_string());
  const std::string texto = r.get<std::string>();
  // Compared as raw text, before parsing: a jsonb cast normalises spacing and key order, so
  // equality means the journal's text already has that exact form. Parsing first would hide such
  // differences.
  EXPECT_EQ(texto, uno("SELECT $1::jsonb::text", texto));
  const Json diario = Json::parse(texto);
  ASSERT_EQ(diario["comprobantes"].size(), 6u);
  // Each voucher is taken by value because two keys are erased from it. The journal carries them
  // beside the detail, and they would break the comparison with asiento_origen.
  for (Json c : diario["comprobantes"]) {
    c.erase("vinculoPosterior");
    c.erase("auditado");
    EXPECT_EQ(c, detalle(c["id"])) << c["glosa"];
  }
  // Index 4 is the voucher of 6 March, whose latest request has no lote; index 5 is the migrated
  // one, whose serieDocumento comes from serie in the request's origen.
  EXPECT_EQ(diario["comprobantes"][4]["deLote"], true);
  EXPECT_EQ(diario["comprobantes"][5]["documentoComun"]["serieDocumento"], "E001");

  // A voucher left without lines (a load from outside) is still listed, with one null line.
  exigir(superusuario().ejecutar(
      "INSERT INTO public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, moneda, usuario, solicitud) "
      "SELECT $1::uuid, $2, 2024, 3, '2024-03-08', 'General', 2, 'Sin líneas', 'PEN', id, '{}' "
      "FROM public.usuarios_sistema LIMIT 1",
      nuevo_id(), std::string(ruc)));
  const Json con_vacio =
      Json::parse(admin().ok("consulta_diario", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}}).get<std::string>());
  ASSERT_EQ(con_vacio["comprobantes"].size(), 7u);
  // Dated 8 March, the new voucher comes after the other six, hence index 6.
  EXPECT_EQ(con_vacio["comprobantes"][6]["glosa"], "Sin líneas");
  EXPECT_EQ(con_vacio["comprobantes"][6]["lineas"], Json::parse("[null]"));
}

}  // namespace
}  // namespace zulk::pruebas
