// The items of receivables and payables as the month cut gives them: classes and signs, the
// chains of identity, name and dates, data sheets across edits, and the guard of live
// applications against every writer of journal lines.
#include <gtest/gtest.h>

#include "cartera/entorno_cartera.hpp"

namespace zulk::pruebas {
namespace {

using Cartera = PruebaCartera;

TEST_F(Cartera, ClasesYSignos) {
  const std::string venta = factura("1180.00", "1");
  const std::string cobro = abono("500.00");
  const std::string compra = nuevo_id(), provision = nuevo_id();
  numero(solicitud(compra, "2024-03-06", diario, {linea("6011", "300.00", "0.00"), linea_de("4212", "0.00", "300.00")}));
  numero(solicitud(provision, "2024-03-07", diario, {linea("6871", "80.00", "0.00"), linea_de("1911", "0.00", "80.00")}));
  struct {
    std::string asiento;
    int linea;
    std::string clase, importe;
  } casos[] = {
      {venta, 1, "cobrar", "1180.00"},   {cobro, 2, "cobrar", "-500.00"},  {compra, 2, "pagar", "300.00"},
      {provision, 2, "provision", "80.00"},
  };
  for (const auto& c : casos) {
    const Json m = movimiento(c.asiento, c.linea);
    ASSERT_TRUE(m.is_object()) << c.clase;
    EXPECT_EQ(m["clase"], c.clase);
    EXPECT_EQ(m["importe"], c.importe) << c.clase;
  }
  // Lines on other accounts are no items.
  EXPECT_TRUE(movimiento(venta, 2).is_null());
  EXPECT_TRUE(movimiento(cobro, 1).is_null());
  const Json cut = corte();
  EXPECT_EQ(cut["movimientos"].size(), 4u);
  EXPECT_EQ(cut["moneda"], "PEN");
  EXPECT_EQ(cut["cerrado"], false);
  EXPECT_EQ(cut["sinAsiento"], Json({{"cobrar", 0}, {"pagar", 0}}));
  EXPECT_FALSE(cut["movimientos"][0].contains("ruc"));
  // Journals for operations leave purchases and sales out; accounts are cash, banks,
  // provisions and their expense.
  for (const auto& s : cut["subdiarios"]) {
    const std::string n = s["nombre"];
    EXPECT_FALSE(n.starts_with("05 ") || n.starts_with("11 ") || n.starts_with("06 ")) << n;
  }
  EXPECT_EQ(cut["subdiarios"][0]["nombre"], "00 · Apertura");
  Json cuentas = Json::array();
  for (const auto& c : cut["cuentas"]) cuentas.push_back(c["cuenta"]);
  EXPECT_EQ(cuentas, Json({"10", "101", "1011", "104", "1041", "19", "191", "1911", "6871"}));
}

TEST_F(Cartera, CortePorMesYPeriodoSinAbrir) {
  factura("100.00", "1", "1212", "2024-02-10");
  factura("200.00", "2", "1212", "2024-03-10");
  EXPECT_EQ(corte(2)["movimientos"].size(), 1u);
  EXPECT_EQ(corte(3)["movimientos"].size(), 2u);
  EXPECT_EQ(mensaje(admin(), "consultar_cartera", {{"ruc", ruc}, {"ejercicio", 2025}, {"mes", 1}}),
            "Abre el período contable antes de consultar la cartera");
  EXPECT_EQ(mensaje(admin(), "consultar_cartera", {{"ruc", "20999999999"}, {"ejercicio", 2024}, {"mes", 3}}),
            "Sin acceso a esta empresa");
}

// The cut is written as text a row at a time: it must be exactly what jsonb prints for the same
// values, whatever the texts hold, with items of every kind (an annex, a linked note that names
// the invoice it modifies, a data sheet) and a reversed application.
TEST_F(Cartera, ElCorteEsElTextoQueImprimeJsonb) {
  admin().ok("nuevo_tercero", {{"ruc", ruc},
                               {"datos",
                                {{"codigo", "C1"}, {"nombre", "Cliente \"Uno\""}, {"tipo", "Cliente"}, {"persona", "Jurídica"},
                                 {"documento", "RUC"}, {"numero", "20111111111"}, {"direccion", ""}}}});
  Json raro = linea_de("1212", "100.00", "0.00", "20111111111", "7\"8\\9", "Señal \"ñandú\"\n\ttab");
  raro["anexo"] = "C1";
  raro["centroCosto"] = "C\x01";
  raro["vencimiento"] = "2024-04-05";
  const std::string venta = nuevo_id();
  numero(solicitud(venta, "2024-03-05", diario, {raro, linea("7011", "0.00", "100.00")}, "Venta \"especial\" \\ señal"));
  const std::string nota = nuevo_id();
  numero(solicitud(nota, "2024-03-06", diario, {linea("7011", "30.00", "0.00"), linea_de("1212", "0.00", "30.00")}, "Nota"));
  std::vector<Json> campos(32, "");
  campos[28] = "05/03/2024";
  campos[29] = "01";
  campos[30] = "F001";
  campos[31] = "7";
  const Json datos = {{"libro", "RVIE"}, {"rucTercero", "20111111111"}, {"tipoDocumento", "07"}, {"serieDocumento", "FC01"},
                      {"referencia", "3"}, {"fechaDocumento", "2024-03-06"}, {"camposRvie", campos}};
  exigir(superusuario().ejecutar(
      "WITH d AS (INSERT INTO public.documentos_tributarios (ruc, ejercicio, mes, datos, origen, usuario) "
      "SELECT $1, 2024, 3, $2::jsonb, 'Asiento', id FROM public.usuarios_sistema LIMIT 1 RETURNING id) "
      "INSERT INTO public.documentos_asientos (ruc, documento, comprobante) SELECT $1, d.id, $3::uuid FROM d",
      std::string(ruc), datos.dump(), nota));
  const std::string cobro = abono("50.00");
  operado({{"accion", "ficha"}, {"id", nuevo_id()}, {"fecha", "2024-03-20"}, {"partida", item(cobro, 2)},
           {"ficha", {{"tercero", "20111111111"}, {"nombre", "Cliente"}, {"vence", "2024-03-31"}}}});
  operado(aplicar(cobro, {item(venta, 1, "50.00")}));
  const std::string aplicacion = uno("SELECT id::text FROM public.cartera_aplicaciones");
  operado({{"accion", "anular"}, {"id", aplicacion}, {"fecha", "2024-03-25"}, {"motivo", "Error \"de\" \\ tipeo"}});

  const Contestacion c = admin().llamar("consultar_cartera", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}});
  ASSERT_TRUE(c.ok) << c.valor;
  EXPECT_EQ(c.valor, uno("SELECT $1::jsonb::text", c.valor));
  const Json cut = Json::parse(c.valor);
  ASSERT_EQ(cut["movimientos"].size(), 3u);
  const Json& m = cut["movimientos"][0];
  EXPECT_EQ(m["nombre"], "Señal \"ñandú\"\n\ttab");
  EXPECT_EQ(m["numero"], "7\"8\\9");
  EXPECT_EQ(m["centro"], "C\x01");
  EXPECT_EQ(m["glosa"], "Venta \"especial\" \\ señal");
  EXPECT_EQ(m["anexo"], "C1");
  EXPECT_TRUE(m["version"].is_null());
  EXPECT_EQ(cut["movimientos"][1]["referencia_nota"], Json({"05/03/2024", "01", "F001", "7"}));
  EXPECT_TRUE(cut["movimientos"][1]["anexo"].is_null());
  EXPECT_FALSE(cut["movimientos"][1]["documento_id"].is_null());
  EXPECT_EQ(cut["movimientos"][2]["vence"], "2024-03-31");
  EXPECT_FALSE(cut["movimientos"][2]["version"].is_null());
  ASSERT_EQ(cut["aplicaciones"].size(), 1u);
  EXPECT_EQ(cut["aplicaciones"][0]["motivo"], "Error \"de\" \\ tipeo");
  EXPECT_EQ(cut["aplicaciones"][0]["anulada"], "2024-03-25");
  // An empty month answers its two lists empty, in the same form.
  const Contestacion vacio = admin().llamar("consultar_cartera", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 1}});
  ASSERT_TRUE(vacio.ok) << vacio.valor;
  EXPECT_EQ(vacio.valor, uno("SELECT $1::jsonb::text", vacio.valor));
  EXPECT_EQ(Json::parse(vacio.valor)["movimientos"], Json::array());
  EXPECT_EQ(Json::parse(vacio.valor)["aplicaciones"], Json::array());
}

// The bell counts the items open at the month's end: overdue ones, and those whose data are
// incomplete. The same counts come out whether the open items are most of the ledger or a few
// among many settled ones.
TEST_F(Cartera, LaCampanaCuentaLasPartidasAbiertasVencidasYObservadas) {
  auto venta = [&](const std::string& total, const std::string& numero, const std::string& vence) {
    Json l = linea_de("1212", total, "0.00", "20111111111", numero);
    if (!vence.empty()) l["vencimiento"] = vence;
    const std::string id = nuevo_id();
    numero_de(solicitud(id, "2024-03-05", diario, {l, linea("7011", "0.00", total)}, "Venta"));
    return id;
  };
  const std::string vencida = venta("100.00", "1", "2024-03-15");
  const std::string cobrada = venta("200.00", "2", "2024-03-15");
  operado(aplicar(abono("200.00"), {item(cobrada, 1, "200.00")}));
  const std::string a_medias = venta("300.00", "3", "2024-04-30");
  operado(aplicar(abono("100.00"), {item(a_medias, 1, "100.00")}));
  const std::string sin_tercero = nuevo_id();
  numero_de(solicitud(sin_tercero, "2024-03-05", diario, {linea("1212", "50.00", "0.00"), linea("7011", "0.00", "50.00")}));
  // A reversed application leaves both lines open: the invoice overdue, the collection
  // observed for its missing document number.
  const std::string revertida = venta("80.00", "4", "2024-03-10");
  operado(aplicar(abono("80.00"), {item(revertida, 1, "80.00")}));
  const std::string aplicacion =
      uno("SELECT id::text FROM public.cartera_aplicaciones WHERE origen = $1::uuid", revertida);
  operado({{"accion", "anular"}, {"id", aplicacion}, {"fecha", "2024-03-25"}, {"motivo", "Error"}});
  auto campana = [&](int mes = 3) {
    const Json a = admin().ok("alertas_zulk", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}});
    return std::pair{a["vencidas"], a["observadas"]};
  };
  const std::pair<Json, Json> esperado{2, 2};
  EXPECT_EQ(campana(), esperado) << "most items open";
  // Forty settled invoices and their one collection.
  Json lineas = Json::array(), items = Json::array();
  for (int k = 0; k < 40; ++k) lineas.push_back(linea_de("1212", "10.00", "0.00", "20111111111", std::to_string(100 + k)));
  lineas.push_back(linea("7011", "0.00", "400.00"));
  const std::string lote = nuevo_id();
  numero_de(solicitud(lote, "2024-03-06", diario, lineas, "Ventas"));
  for (int k = 0; k < 40; ++k) items.push_back(item(lote, k + 1, "10.00"));
  operado(aplicar(abono("400.00"), items));
  EXPECT_EQ(campana(), esperado) << "a few items open among many settled";
  // The month before knows nothing of March: neither its overdue items nor its observed ones.
  const std::pair<Json, Json> nada{0, 0};
  EXPECT_EQ(campana(2), nada);
}

TEST_F(Cartera, IdentidadNombreYFechas) {
  admin().ok("nuevo_tercero", {{"ruc", ruc},
                               {"datos",
                                {{"codigo", "C1"}, {"nombre", "Cliente del anexo"}, {"tipo", "Cliente"}, {"persona", "Jurídica"},
                                 {"documento", "RUC"}, {"numero", "20222222222"}, {"direccion", ""}}}});
  auto con = [](Json l, const Json& extra) {
    l.update(extra);
    return l;
  };
  const std::string id = nuevo_id();
  Json sin_nada = linea("1212", "10.00", "0.00");
  numero(solicitud(id, "2024-03-08", diario,
                   {con(linea("1212", "10.00", "0.00"), {{"anexo", "C1"}}),
                    con(linea("1212", "20.00", "0.00"), {{"anexo", "C1"}, {"rucTercero", "20333333333"}}),
                    con(linea("1212", "30.00", "0.00"), {{"idCartera", "12345678"}, {"referencia", "R-9"},
                                                         {"vencimiento", "2024-04-30"}, {"fechaDocumento", "2024-03-01"}}),
                    sin_nada, linea("7011", "0.00", "70.00")}));
  const Json a = movimiento(id, 1), b = movimiento(id, 2), c = movimiento(id, 3), d = movimiento(id, 4);
  EXPECT_EQ(a["tercero"], "20222222222");
  EXPECT_EQ(a["nombre"], "Cliente del anexo");
  EXPECT_EQ(a["tipo_id"], "6");
  EXPECT_EQ(a["anexo"], "C1");
  EXPECT_EQ(a["conflicto"], false);
  EXPECT_EQ(b["tercero"], "20333333333");
  EXPECT_EQ(b["conflicto"], true);
  EXPECT_EQ(c["tercero"], "12345678");
  EXPECT_EQ(c["tipo_id"], "1");
  EXPECT_EQ(c["numero"], "R-9");
  EXPECT_EQ(c["vence"], "2024-04-30");
  EXPECT_EQ(c["emision"], "2024-03-01");
  EXPECT_EQ(c["emision_original"], true);
  EXPECT_EQ(d["tercero"], "");
  EXPECT_EQ(d["emision"], "2024-03-08");
  EXPECT_EQ(d["emision_original"], false);
  EXPECT_EQ(d["comprobante"], "01-1");
  EXPECT_EQ(d["divisa"], "PEN");

  // A sheet's due date wins over the line's; its name only fills a gap.
  const Json ficha = {{"tercero", "12345678"}, {"nombre", "Nombre de ficha"}, {"tipoId", "1"}, {"tipo", "01"},
                      {"serie", "B001"}, {"numero", "77"}, {"emision", "2024-03-01"}, {"vence", "2024-05-31"}};
  operado({{"accion", "ficha"}, {"id", nuevo_id()}, {"fecha", "2024-03-20"}, {"partida", item(id, 3)}, {"ficha", ficha}});
  const Json c2 = movimiento(id, 3);
  EXPECT_EQ(c2["vence"], "2024-05-31");
  EXPECT_EQ(c2["nombre"], "Nombre de ficha");
  EXPECT_EQ(c2["serie"], "B001");
  EXPECT_EQ(c2["numero"], "R-9");
  EXPECT_FALSE(c2["version"].is_null());
  Json conocido = ficha;
  conocido["nombre"] = "Otro";
  const Json de_a = {{"tercero", "20222222222"}, {"nombre", "Otro nombre"}, {"tipoId", "6"}};
  operado({{"accion", "ficha"}, {"id", nuevo_id()}, {"fecha", "2024-03-20"}, {"partida", item(id, 1)}, {"ficha", de_a}});
  EXPECT_EQ(movimiento(id, 1)["nombre"], "Cliente del anexo");
}

TEST_F(Cartera, FichaSeQuedaEnSuRevision) {
  const std::string id = nuevo_id();
  Json datos = solicitud(id, "2024-03-08", diario, {linea("1212", "10.00", "0.00"), linea("7011", "0.00", "10.00")});
  numero(datos);
  const Json ficha = {{"tercero", "20111111111"}, {"nombre", "Cliente"}, {"tipoId", "6"}};
  const Json visto = item(id, 1);
  operado({{"accion", "ficha"}, {"id", nuevo_id()}, {"fecha", "2024-03-20"}, {"partida", visto}, {"ficha", ficha}});
  // The token the screen held before the sheet no longer names the item.
  EXPECT_EQ(refusal({{"accion", "ficha"}, {"id", nuevo_id()}, {"fecha", "2024-03-20"}, {"partida", visto}, {"ficha", ficha}}),
            "La partida cambió, es posterior a la fecha o no pertenece a la empresa. Actualiza la cartera");
  EXPECT_EQ(movimiento(id, 1)["tercero"], "20111111111");
  datos["revisionAnterior"] = 1;
  datos["glosa"] = "Venta corregida";
  numero(datos);
  const Json m = movimiento(id, 1);
  EXPECT_EQ(m["revision"], 2);
  EXPECT_TRUE(m["version"].is_null());
  EXPECT_EQ(m["tercero"], "");
  // Deleting the voucher takes its sheets along.
  admin().ok("eliminar_comprobante", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"id", id}, {"revision", 2}});
  EXPECT_EQ(uno("SELECT count(*) FROM public.cartera_fichas"), "0");
}

TEST_F(Cartera, GuardiaDeAplicacionesVigentes) {
  const std::string venta = factura("300.00", "1");
  const std::string cobro = abono("300.00");
  const Json r = operado(aplicar(cobro, {item(venta, 1, "300.00")}));
  const std::string cancelaciones = "Hay cancelaciones vigentes. Revierte primero la aplicación en Cuentas por cobrar y pagar";
  auto editar = [&](const std::string& id, int revision) {
    Json d = solicitud(id, "2024-03-05", diario, {linea_de("1212", "300.00", "0.00", "20111111111", "1"),
                                                  linea("7011", "0.00", "300.00")}, "Venta editada");
    d["revisionAnterior"] = revision;
    return contabilizar(admin(), d);
  };
  auto eliminar = [&](const std::string& id) {
    return admin().llamar("eliminar_comprobante",
                          {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"id", id}, {"revision", 1}});
  };
  // As item and as payment, an edit and a deletion are refused, and nothing is deleted.
  for (const auto& id : {venta, cobro}) {
    auto e = editar(id, 1);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(Json::parse(e.valor), cancelaciones);
    auto b = eliminar(id);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(Json::parse(b.valor), cancelaciones);
  }
  EXPECT_EQ(uno("SELECT count(*) FROM public.partidas"), "4");
  EXPECT_EQ(uno("SELECT count(*) FROM public.comprobantes_eliminados"), "0");
  const std::string aplicacion = uno("SELECT id::text FROM public.cartera_aplicaciones");
  EXPECT_EQ(operado({{"accion", "anular"}, {"id", aplicacion}, {"fecha", "2024-03-25"}, {"motivo", "  Error  "}})["mensaje"],
            "Aplicación revertida. El asiento sigue registrado en el Diario.");
  EXPECT_EQ(r["mensaje"], "Aplicación registrada.");
  EXPECT_TRUE(editar(venta, 1).ok);
  EXPECT_TRUE(eliminar(cobro).ok);
  EXPECT_EQ(uno("SELECT motivo || ' ' || anulada FROM public.cartera_aplicaciones"), "Error 2024-03-25");
}

TEST_F(Cartera, EliminarEmpresaConAplicaciones) {
  const std::string venta = factura("300.00", "1");
  const std::string cobro = abono("300.00");
  operado(aplicar(cobro, {item(venta, 1, "100.00")}));
  operado({{"accion", "ficha"}, {"id", nuevo_id()}, {"fecha", "2024-03-20"}, {"partida", item(cobro, 2)},
           {"ficha", {{"tercero", "20111111111"}, {"nombre", "Cliente"}}}});
  admin().ok("eliminar_empresa", {{"ruc", ruc}});
  EXPECT_EQ(uno("SELECT (SELECT count(*) FROM public.cartera_aplicaciones) + (SELECT count(*) FROM public.cartera_fichas)"),
            "0");
}

}  // namespace
}  // namespace zulk::pruebas
