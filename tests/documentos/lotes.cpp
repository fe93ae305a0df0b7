// Batch posting through the document tray's templates, its history and its reversal, through
// `contabilizar_lote`, `historial_lotes` and `revertir_lote`.
#include <atomic>
#include <barrier>
#include <set>
#include <thread>

#include "documentos/entorno_documentos.hpp"

namespace zulk::pruebas {
namespace {

const std::string no_disponible = "Documento no disponible, ya contabilizado o de otra moneda. Actualiza la bandeja";

std::string fmt_serie(int puesto) { return "P" + std::to_string(100 + puesto); }
// count, distinct count, lowest and highest of 1..n.
std::string fmt_cuenta(int n) { return std::to_string(n) + " " + std::to_string(n) + " 1 " + std::to_string(n); }

class Lotes : public PruebaDocumentos {
 protected:
  void SetUp() override {
    PruebaDocumentos::SetUp();
    if (HasFatalFailure()) return;
    exigir(superusuario().ejecutar("INSERT INTO empresa_" + std::string(ruc) +
                                   ".plan_cuentas (codigo, descripcion, tipo) VALUES ('40111', 'IGV', "
                                   "public.tipo_cuenta('40111'))"));
    version = plantilla("A", "PEN", {{"4212", "haber", "B1"}, {"6011", "debe", "B2"}, {"40111", "debe", "B3"}});
  }

  // A template of lines {account, side, formula} over the bases B1 total, B2 base, B3 IGV.
  std::string plantilla(const std::string& codigo, const Json& moneda, std::vector<std::array<std::string, 3>> lineas,
                        Json reglas = Json::array(), const std::string& diario = "11") {
    Json ls = Json::array();
    for (const auto& [cuenta, lado, formula] : lineas)
      ls.push_back({{"cuenta", cuenta}, {"lado", lado}, {"formula", formula}, {"importe", formula.empty() ? "1.00" : ""}});
    Json bases = Json::array();
    for (const auto& [c, o] : std::vector<std::pair<std::string, std::string>>{{"B1", "total"}, {"B2", "base"}, {"B3", "igv"}})
      bases.push_back({{"codigo", c}, {"concepto", o}, {"origen", o}, {"defecto", ""}});
    return admin().ok("guardar_plantilla", {{"empresa", ruc},
                                            {"datos",
                                             {{"codigo", codigo}, {"nombre", "Compras " + codigo}, {"moneda", moneda},
                                              {"subdiario", claves[diario]}, {"lineas", ls}, {"bases", bases},
                                              {"reglas", reglas}}}});
  }

  // The row the page builds for `doc` (stored as `id`) with the simple template.
  Json fila(const std::string& id, const Json& doc, const std::string& fecha = "2024-03-20") {
    const Json comun = comun_de(doc);
    Json repetido = comun;
    repetido["numeroDocumento"] = comun["referencia"];
    repetido["referencia"] = comun["serieDocumento"].get<std::string>() + "-" + comun["referencia"].get<std::string>();
    repetido["modoDocumento"] = "comun";
    Json lineas = Json::array();
    const std::string total = doc["total"], base = doc["base"], igv = doc["igv"];
    const bool nota = total.starts_with("-");
    auto sin_signo = [](const std::string& t) { return t.starts_with("-") ? t.substr(1) : t; };
    for (auto [cuenta, importe, debe] : std::vector<std::tuple<std::string, std::string, bool>>{
             {"4212", total, nota}, {"6011", base, !nota}, {"40111", igv, !nota}}) {
      Json l = linea(cuenta, debe ? sin_signo(importe) : "0.00", debe ? "0.00" : sin_signo(importe));
      l.update(repetido);
      lineas.push_back(l);
    }
    Json f = {{"plantilla", "A"}, {"version", version}, {"subdiario", claves["11"]}, {"fecha", fecha},
              {"glosa", "Compra " + comun["serieDocumento"].get<std::string>()}, {"documentoComun", comun},
              {"lineas", lineas}, {"bases", {{"B1", total}, {"B2", base}, {"B3", igv}}}};
    if (!id.empty()) f["documentoId"] = id;
    return f;
  }

  Contestacion lote(Equipo& e, Json filas, const std::string& id = nuevo_id(), const std::string& libro = "RCE",
                    int mes = 3) {
    return e.llamar("contabilizar_lote", {{"periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}}},
                                          {"libro", libro}, {"lote", id}, {"filas", std::move(filas)}});
  }
  std::string falla(Json filas, const std::string& id = nuevo_id(), const std::string& libro = "RCE") {
    auto r = lote(admin(), std::move(filas), id, libro);
    EXPECT_FALSE(r.ok) << r.valor;
    return Json::parse(r.valor).get<std::string>();
  }
  Json historial(Equipo& e) {
    return e.ok("historial_lotes", {{"periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}}}, {"libro", "RCE"}});
  }
  Contestacion revertir(Equipo& e, const std::string& id, const std::string& motivo = "Plantilla equivocada") {
    return e.llamar("revertir_lote",
                    {{"periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}}}, {"lote", id}, {"motivo", motivo}});
  }
  // A company rate of the day, as the rates subsystem stores SUNAT's.
  // `publicado`: the publication a date SUNAT did not publish carries, or empty for the date's own.
  void cambio(const std::string& fecha, const std::string& venta, const std::string& fuente = "SUNAT",
              const std::string& publicado = "") {
    exigir(superusuario().ejecutar(
        "INSERT INTO public.tipos_cambio (ruc, fecha, compra, venta, fuente, publicado) VALUES ($1, $2::date, "
        "$3::numeric - 0.005, $3::numeric, $4, nullif($5, '')::date) ON CONFLICT (ruc, fecha) DO UPDATE SET "
        "venta = EXCLUDED.venta, fuente = EXCLUDED.fuente, publicado = EXCLUDED.publicado, "
        "revision = tipos_cambio.revision + 1",
        std::string(ruc), fecha, venta, fuente, publicado));
  }
  Json de_codigo(const std::string& codigo) {
    for (const auto& p : admin().ok("listar_plantillas", {{"empresa", ruc}}))
      if (p["codigo"] == codigo) return p;
    return nullptr;
  }
  std::string cuenta_vouchers() { return uno("SELECT count(*) FROM public.comprobantes"); }

  std::string version;
};

TEST_F(Lotes, ContabilizaYGuardaSuFoto) {
  const Json f1 = factura("F001", "1"), f2 = factura("F001", "2", "236.00");
  Json d2 = f2;
  d2["base"] = "200.00";
  d2["igv"] = "36.00";
  const std::string id1 = guardar("Manual", f1), id2 = guardar("Manual", d2);
  const std::string id = nuevo_id();
  auto r = lote(admin(), {fila(id1, f1), fila(id2, d2)}, id);
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor, "2");
  EXPECT_EQ(uno("SELECT string_agg(numero::text, ',' ORDER BY numero) FROM public.comprobantes"), "1,2");
  // Each voucher is tied to its document, which the tray now shows as posted.
  for (const auto& f : bandeja()) EXPECT_EQ(f["asientos"].size(), 1u) << f["referencia"];
  const Json h = historial(admin());
  EXPECT_EQ(h["puedeRevertir"], true);
  ASSERT_EQ(h["lotes"].size(), 1u);
  const Json& l = h["lotes"][0];
  EXPECT_EQ(l["id"], id);
  EXPECT_EQ(l["autor"], "Administrador");
  EXPECT_TRUE(l["revertido"].is_null());
  EXPECT_EQ(l["detalle"][1], (Json{{"numero", 2}, {"subdiario", "11"}, {"plantilla", "A"}, {"documento", "F001-2"},
                                   {"moneda", "PEN"}, {"origen", "PEN"}, {"tasa", nullptr}, {"fuente", nullptr},
                                   {"referenciaTC", nullptr}, {"fechaCambio", nullptr}, {"redondeo", nullptr},
                                   {"destinos", nullptr}, {"amarre", nullptr}, {"total", "236.00"}}));
  EXPECT_EQ(uno("SELECT asientos -> 0 ->> 'lote' = $1 AND asientos -> 0 ->> 'versionPlantilla' = $2 "
                "FROM public.lotes_asientos",
                id, version),
            "t");
  // A retry after a lost reply comes with a new batch id: nothing is posted twice.
  EXPECT_EQ(falla({fila(id1, f1), fila(id2, d2)}), "No se guardó el lote. Fila 1 · F001-1. " + no_disponible);
  EXPECT_EQ(falla({fila(id1, f1)}, id), "No se guardó el lote. El lote ya fue procesado. Actualiza la bandeja");
  EXPECT_EQ(cuenta_vouchers(), "2");
}

// Each refusal in the order of the checks, wrapped with its row; nothing of the batch stays.
TEST_F(Lotes, Rechazos) {
  auto con = [](Json d, const char* k, Json v) {
    if (v.is_null()) d.erase(k);
    else d[k] = std::move(v);
    return d;
  };
  const Json f = factura("F001", "1");
  const std::string id = guardar("Manual", f);
  Json usd = con(factura("F002", "1"), "moneda", "USD");
  const std::string id_usd = guardar("Manual", usd);
  const std::string fijos = plantilla("FIJO", "PEN", {{"4212", "haber", ""}, {"6011", "debe", ""}});
  const std::string otra_plantilla = plantilla("V", "PEN", {{"4212", "haber", "B1"}, {"6011", "debe", "B2"}}, Json::array(), "12");
  Json nota = con(con(con(factura("FC01", "1", "-118.00"), "tipoDocumento", "07"), "base", "-100.00"), "igv", "-18.00");
  const std::string id_nota = guardar("Manual", nota);
  Json dam = {{"tipoDocumento", "50"}, {"serieDocumento", "118"}, {"referencia", "7"}, {"anioDam", "2024"},
              {"fechaDocumento", "2024-03-01"}, {"rucTercero", ""}, {"razonSocial", "Aduanas"}, {"moneda", "PEN"},
              {"base", "100.00"}, {"igv", "18.00"}, {"total", "118.00"}};
  const std::string id_dam = guardar("Manual", dam);
  Json sire_nota = nota;
  sire_nota["serieDocumento"] = "FC02";
  sire_nota["camposRce"] = Json::array();
  const std::string id_sire_nota = guardar("SIRE", sire_nota);
  const std::string ya_contabilizado = guardar("Manual", factura("F003", "1"));
  ASSERT_GT(numero([&] {
    Json v = asiento(factura("F003", "1"));
    v["documentoId"] = ya_contabilizado;
    return v;
  }()), 0);
  const std::string sin_plantilla = uno("SELECT gen_random_uuid()::text");
  auto w = [](const std::string& fila, const std::string& m) { return "No se guardó el lote. " + fila + m; };

  struct Caso {
    const char* nombre;
    Json filas;
    std::string mensaje;
    std::string libro = "RCE";
  } casos[] = {
      {"sin filas", Json::array(), w("", "Selecciona entre 1 y 1000 documentos")},
      {"más de mil", Json(std::vector<Json>(1001, fila(id, f))), w("", "Selecciona entre 1 y 1000 documentos")},
      {"registro", {fila(id, f)}, "El dato «libro» del comando no es válido.", "RXX"},
      {"documento dos veces", {fila(id, f), fila(id, f)}, w("Fila 2 · F001-1. ", no_disponible)},
      {"documento contabilizado", {fila(ya_contabilizado, factura("F003", "1"))}, w("Fila 1 · F003-1. ", no_disponible)},
      {"documento de otro registro", {fila(id, f)}, w("Fila 1 · F001-1. ", no_disponible), "RVIE"},
      {"versión de la plantilla", {con(fila(id, f), "version", sin_plantilla)},
       w("Fila 1 · F001-1. ", "La plantilla cambió. Vuelve a generar la vista previa")},
      {"importes fijos de otra moneda", {con(con(fila(id_usd, usd), "plantilla", "FIJO"), "version", fijos)},
       w("Fila 1 · F002-1. ", "La plantilla contiene importes fijos de otra moneda")},
      {"cotización ausente", {con(con(fila(id_usd, usd), "tasa", "3.700000"), "fechaCambio", "2024-03-10")},
       w("Fila 1 · F002-1. ", "Falta la cotización SUNAT o cambió. Actualiza los tipos de cambio del lote")},
      {"subdiario de otra plantilla", {con(con(fila(id, f), "plantilla", "V"), "version", otra_plantilla)},
       w("Fila 1 · F001-1. ", "El subdiario no corresponde al registro seleccionado")},
      {"subdiario de ventas", {con(fila(id, f), "subdiario", claves["05"])},
       w("Fila 1 · F001-1. ", "El subdiario no corresponde al registro seleccionado")},
      {"aduana sin fecha de pago", {fila(id_dam, dam)}, w("Fila 1 · 118-7. ", "Revisa la fecha de pago de aduana")},
      {"nota de SIRE sin comprobante modificado", {fila(id_sire_nota, sire_nota)},
       w("Fila 1 · FC02-1. ", "Falta identificar el comprobante modificado por la nota")},
      {"nota sin regla", {fila(id_nota, nota)}, w("Fila 1 · FC01-1. ", "Se necesita una regla específica para esta nota")},
      {"fecha anterior a la emisión", {fila(id, f, "2024-03-09")},
       w("Fila 1 · F001-1. ", "La fecha del asiento es anterior a la emisión")},
      {"documento común distinto", {con(fila(id, f), "documentoComun", con(comun_de(f), "razonSocial", "Otro"))},
       w("Fila 1 · F001-1. ", "El asiento no coincide con el documento o con su total")},
      {"redondeo sin propuesta", {con(fila(id, f), "redondeo", {{"diferencia", "0.01"}})},
       w("Fila 1 · F001-1. ", "Redondeo incompatible. Revisa el documento y la plantilla")},
      {"la primera fila que falla manda", {fila(id, f), fila(id_dam, dam), fila(id_nota, nota)},
       w("Fila 2 · 118-7. ", "Revisa la fecha de pago de aduana")},
      {"rechazo del contabilizado",
       {[&] {
         Json x = fila(id, f);
         x["lineas"][1]["cuenta"] = "6099";
         return x;
       }()},
       w("Fila 1 · F001-1. ", "Cuenta inexistente en la línea 2")},
  };
  const std::string antes = cuenta_vouchers();
  for (const auto& c : casos) EXPECT_EQ(falla(c.filas, nuevo_id(), c.libro), c.mensaje) << c.nombre;
  // A month never opened takes no batch.
  const auto sin_mes = admin().llamar("contabilizar_lote", {{"periodo", {{"ruc", ruc}, {"ejercicio", 2030}, {"mes", 3}}},
                                                            {"libro", "RCE"}, {"lote", nuevo_id()}, {"filas", {fila(id, f)}}});
  ASSERT_FALSE(sin_mes.ok);
  EXPECT_EQ(Json::parse(sin_mes.valor).get<std::string>(), w("", "Abre primero el período"));
  EXPECT_EQ(cuenta_vouchers(), antes);
  EXPECT_EQ(uno("SELECT count(*) FROM public.lotes_asientos"), "0");

}

// A thousand rows are one batch; a month closed in Control SIRE takes no batch and gives none back.
TEST_F(Lotes, MilFilasYMesCerrado) {
  Json docs = Json::array();
  for (int i = 1; i <= 1000; ++i) docs.push_back(factura("F700", std::to_string(i)));
  ASSERT_EQ(razones("SIRE", docs), Json(std::vector<Json>(1000, nullptr)));
  Json filas = Json::array();
  auto ids = Json::parse(uno("SELECT json_object_agg(datos ->> 'referencia', id)::text FROM public.documentos_tributarios"));
  for (const auto& d : docs) filas.push_back(fila(ids[d["referencia"].get<std::string>()], d));
  const std::string id = nuevo_id();
  cerrar_sire(3);
  const std::string cerrado = "El período 3/2024 está cerrado en Control SIRE. Un administrador o jefe debe reabrirlo.";
  EXPECT_EQ(falla({filas[0], filas[1]}), "No se guardó el lote. Fila 1 · F700-1. " + cerrado);
  cerrar_sire(3, false);
  auto r = lote(admin(), filas, id);
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor, "1000");
  EXPECT_EQ(uno("SELECT count(DISTINCT numero) || ' ' || min(numero) || ' ' || max(numero) FROM public.comprobantes"),
            "1000 1 1000");
  EXPECT_EQ(uno("SELECT jsonb_array_length(asientos) FROM public.lotes_asientos"), "1000");
  cerrar_sire(3);
  EXPECT_EQ(Json::parse(revertir(admin(), id).valor), cerrado);
  EXPECT_EQ(cuenta_vouchers(), "1000");
}

TEST_F(Lotes, ErrorEnLaFilaSieteNoDejaNada) {
  Json filas = Json::array();
  for (int i = 1; i <= 8; ++i) {
    const Json f = factura("F100", std::to_string(i));
    filas.push_back(fila(guardar("Manual", f), f, i == 7 ? "2024-03-01" : "2024-03-20"));
  }
  EXPECT_EQ(falla(filas), "No se guardó el lote. Fila 7 · F100-7. La fecha del asiento es anterior a la emisión");
  EXPECT_EQ(cuenta_vouchers(), "0");
  EXPECT_EQ(uno("SELECT count(*) FROM public.documentos_asientos"), "0");
}

// SIRE gives amounts in the accounting currency whatever the printed one; a document in another
// currency is converted at the day's SUNAT sale rate the page saw.
TEST_F(Lotes, Monedas) {
  Json sire = factura("F200", "1");
  sire["moneda"] = "USD";
  sire["tipoCambio"] = "3.750";
  const std::string id_sire = guardar("SIRE", sire);
  Json f = fila(id_sire, sire);
  f["tasa"] = "3.75";
  EXPECT_EQ(falla({f}), "No se guardó el lote. Fila 1 · F200-1. Revisa el tipo de cambio aplicado por SIRE");
  f["tasa"] = "3.750";
  f["ventaReferencia"] = "3.760";
  f["fechaCambio"] = "2024-03-10";
  f["revisionCambio"] = 1;
  EXPECT_EQ(falla({f}),
            "No se guardó el lote. Fila 1 · F200-1. Falta la cotización SUNAT o cambió. Actualiza los tipos de cambio del lote");
  cambio("2024-03-10", "3.760");
  auto r = lote(admin(), {f});
  ASSERT_TRUE(r.ok) << r.valor;

  Json usd = factura("F201", "1");
  usd["moneda"] = "USD";
  const std::string id_usd = guardar("Manual", usd);
  Json g = fila(id_usd, usd);
  g.update({{"tasa", "3.7"}, {"fechaCambio", "2024-03-11"}, {"revisionCambio", 1}});
  cambio("2024-03-11", "3.700", "Manual");
  EXPECT_EQ(falla({g}), "No se guardó el lote. Fila 1 · F201-1. Falta la cotización SUNAT o cambió. Actualiza los "
                        "tipos de cambio del lote")
      << "a rate typed by hand is not SUNAT's";
  cambio("2024-03-11", "3.700", "PDF");
  EXPECT_EQ(falla({g}), "No se guardó el lote. Fila 1 · F201-1. Falta la cotización SUNAT o cambió. Actualiza los "
                        "tipos de cambio del lote")
      << "the rate was edited after the page read it";
  g["revisionCambio"] = 2;
  auto hecho = lote(admin(), {g});
  ASSERT_TRUE(hecho.ok) << hecho.valor;

  const Json d = historial(admin())["lotes"];
  ASSERT_EQ(d.size(), 2u);
  const Json& dolares = d[0]["detalle"][0];
  EXPECT_EQ(dolares["origen"], "USD");
  EXPECT_EQ(dolares["tasa"], "3.700000");
  EXPECT_EQ(dolares["fuente"], "PDF");
  EXPECT_TRUE(dolares["referenciaTC"].is_null());
  EXPECT_EQ(dolares["total"], "436.60");
  const Json& de_sire = d[1]["detalle"][0];
  EXPECT_EQ(de_sire["origen"], "USD");
  EXPECT_EQ(de_sire["tasa"], "3.750");
  EXPECT_EQ(de_sire["fuente"], "SIRE");
  EXPECT_EQ(de_sire["referenciaTC"]["venta"], "3.760000");
  EXPECT_EQ(de_sire["total"], "118.00") << "SIRE's amounts are not converted";
  EXPECT_EQ(uno("SELECT string_agg(p.debe::text, ',' ORDER BY p.secuencia) FROM public.partidas p "
                "JOIN public.comprobantes c ON c.id = p.comprobante WHERE c.solicitud ->> 'documentoId' = $1",
                id_usd),
            "0.00,370.00,66.60");
}

// A batch voucher's quote of a date SUNAT did not publish names the publication it carries, as a
// voucher from the editor does; a date's own quote names none.
TEST_F(Lotes, LaCotizacionArrastradaNombraSuPublicacion) {
  cambio("2024-03-15", "3.700");
  cambio("2024-03-16", "3.700", "SUNAT", "2024-03-15");
  struct Caso {
    const char* serie;
    const char* origen;
    const char* fecha_cambio;
    const char* cotizacion;
  } casos[] = {
      {"F300", "Manual", "2024-03-16", "2024-03-16 SUNAT 2024-03-15"},
      {"F301", "Manual", "2024-03-15", "2024-03-15 SUNAT -"},
      {"F302", "SIRE", "2024-03-16", "2024-03-16 SUNAT 2024-03-15"},
  };
  Json filas = Json::array();
  for (const auto& c : casos) {
    Json doc = factura(c.serie, "1");
    doc["moneda"] = "USD";
    if (std::string(c.origen) == "SIRE") doc["tipoCambio"] = "3.700";
    Json f = fila(guardar(c.origen, doc), doc);
    f.update({{"tasa", std::string(c.origen) == "SIRE" ? "3.700" : "3.7"}, {"fechaCambio", c.fecha_cambio},
              {"revisionCambio", 1}});
    if (std::string(c.origen) == "SIRE") f["ventaReferencia"] = "3.7";
    filas.push_back(f);
  }
  auto r = lote(admin(), filas);
  ASSERT_TRUE(r.ok) << r.valor;
  for (const auto& c : casos)
    EXPECT_EQ(uno("SELECT q ->> 'fecha' || ' ' || (q ->> 'fuente') || ' ' || coalesce(q ->> 'publicado', '-') "
                  "FROM public.comprobantes, LATERAL (SELECT solicitud -> 'cotizacionDia') x (q) "
                  "WHERE solicitud #>> '{documentoComun,serieDocumento}' = $1",
                  std::string(c.serie)),
              c.cotizacion)
        << c.serie;
  // The history's reference rate of the SIRE row is that quote.
  EXPECT_EQ(historial(admin())["lotes"][0]["detalle"][2]["referenciaTC"]["publicado"], "2024-03-15");
}

TEST_F(Lotes, RedondeoDeSire) {
  Json sire = factura("F300", "1", "118.01");
  sire["camposRce"] = Json::array({"x"});
  const std::string id = guardar("SIRE", sire);
  Json f = fila(id, sire);
  EXPECT_EQ(falla({f}), "No se guardó el lote. Fila 1 · F300-1. El asiento no coincide con el documento o con su total")
      << "the lines of the printed base do not add up to the total";
  f["bases"]["B2"] = "100.01";
  f["lineas"][1]["debe"] = "100.01";
  EXPECT_EQ(falla({f}), "No se guardó el lote. Fila 1 · F300-1. Confirma el redondeo antes de contabilizar");
  const Json propuesta = {{"original", "100.00"}, {"ajustada", "100.01"}, {"diferencia", "0.01"}, {"igv", "18.00"},
                          {"total", "118.01"}};
  f["redondeo"] = propuesta;
  f["bases"]["B2"] = "100.00";
  EXPECT_EQ(falla({f}), "No se guardó el lote. Fila 1 · F300-1. Redondeo incompatible. Revisa el documento y la plantilla")
      << "the bases must carry the adjusted base";
  f["bases"]["B2"] = "100.01";
  auto hecho = lote(admin(), {f});
  ASSERT_TRUE(hecho.ok) << hecho.valor;
  const Json r = historial(admin())["lotes"][0]["detalle"][0]["redondeo"];
  EXPECT_EQ(r["ajustada"], "100.01");
  EXPECT_EQ(r["autor"], "Administrador");
  EXPECT_EQ(r["cuenta"], "6011");
  EXPECT_TRUE(r["fecha"].is_string());

  // Another template posts the document as it is, without adjustment.
  const std::string otra = plantilla("DOS", "PEN", {{"4212", "haber", "B1"}, {"6011", "debe", "B1"}});
  Json sire2 = factura("F300", "2", "118.01");
  sire2["camposRce"] = Json::array({"x"});
  Json g = fila(guardar("SIRE", sire2), sire2);
  g.update({{"plantilla", "DOS"}, {"version", otra}});
  g["lineas"] = Json::array({g["lineas"][0], g["lineas"][1]});
  g["lineas"][1]["debe"] = "118.01";
  ASSERT_TRUE(lote(admin(), {g}).ok);
}

TEST_F(Lotes, NotasDeCredito) {
  auto nota = [](const std::string& numero, const std::string& total) {
    Json n = factura("FC01", numero, total);
    n.update({{"tipoDocumento", "07"}, {"base", "-100.00"}, {"igv", "-18.00"}});
    return n;
  };
  const Json n1 = nota("1", "-118.00"), n2 = nota("2", "118.00");
  const std::string id1 = guardar("Manual", n1), id2 = guardar("Manual", n2);
  // A rule for notes without IGV does not serve a note with IGV.
  version = admin().ok("guardar_plantilla", {{"empresa", ruc}, {"datos", [&] {
    Json p = de_codigo("A");
    p["reglas"] = Json::array({{{"libro", "RCE"}, {"tipo", "07"}, {"serie", ""}, {"ruc", ""}, {"impuesto", "sin"}}});
    return p;
  }()}});
  EXPECT_EQ(falla({fila(id1, n1)}), "No se guardó el lote. Fila 1 · FC01-1. Se necesita una regla específica para esta nota");
  version = admin().ok("guardar_plantilla", {{"empresa", ruc}, {"datos", [&] {
    Json p = de_codigo("A");
    p["reglas"] = Json::array({{{"libro", "RCE"}, {"tipo", "07"}, {"serie", "FC01"}, {"ruc", ""}, {"impuesto", "con"}}});
    return p;
  }()}});
  EXPECT_EQ(falla({fila(id2, n2)}),
            "No se guardó el lote. Fila 1 · FC01-2. El asiento no coincide con el documento o con su total")
      << "a credit note's total is negative";
  auto r = lote(admin(), {fila(id1, n1)});
  EXPECT_TRUE(r.ok) << r.valor;
}

TEST_F(Lotes, FilasDeExcel) {
  const Json stored = factura("F400", "1");
  guardar("Manual", stored);
  auto excel = [&](const Json& doc) {
    Json f = fila("", doc);
    f["excel"] = doc;
    return f;
  };
  EXPECT_EQ(falla({excel(stored)}), "No se guardó el lote. Fila 1 · F400-1. Documento Excel duplicado. Ya existe · Manual · 3/2024");
  const Json nuevo = factura("F400", "2");
  EXPECT_EQ(falla({excel(nuevo), excel(nuevo)}),
            "No se guardó el lote. Fila 2 · F400-2. Documento Excel duplicado. Ya existe · Excel · 3/2024");
  Json malo = factura("F400", "3");
  malo["base"] = "1,00";
  EXPECT_EQ(falla({excel(nuevo), excel(malo)}), "No se guardó el lote. Fila 2 · F400-3. Importe inválido para base");
  // An earlier row's refusal comes before a later Excel row's.
  EXPECT_EQ(falla({fila(nuevo_id(), nuevo), excel(malo)}), "No se guardó el lote. Fila 1 · F400-2. " + no_disponible);
  EXPECT_EQ(uno("SELECT count(*) FROM public.documentos_tributarios"), "1") << "nothing of a failed batch stays";
  ASSERT_TRUE(lote(admin(), {excel(nuevo)}).ok);
  EXPECT_EQ(uno("SELECT origen || ' ' || (SELECT count(*) FROM public.documentos_asientos a WHERE a.documento = d.id) "
                "FROM public.documentos_tributarios d WHERE datos ->> 'referencia' = '2'"),
            "Excel 1");
}

TEST_F(Lotes, Reversion) {
  std::vector<std::string> ids;
  std::vector<Json> docs;
  for (int i = 1; i <= 6; ++i) {
    docs.push_back(factura("F500", std::to_string(i)));
    ids.push_back(guardar("Manual", docs.back()));
  }
  const std::string primero = nuevo_id();
  ASSERT_TRUE(lote(admin(), {fila(ids[0], docs[0]), fila(ids[1], docs[1])}, primero).ok);
  auto asistente = estacion("ana", "asistente");
  exigir(superusuario().ejecutar("INSERT INTO public.usuario_empresa (usuario_id, empresa_schema) "
                                 "SELECT id, 'empresa_' || $1 FROM public.usuarios_sistema WHERE username = 'ana'",
                                 std::string(ruc)));
  EXPECT_EQ(Json::parse(revertir(*asistente, primero).valor), "Solo un administrador o jefe puede deshacer lotes");
  EXPECT_EQ(historial(*asistente)["puedeRevertir"], false);
  EXPECT_EQ(Json::parse(revertir(admin(), primero, " abc ").valor), "Escribe el motivo de la reversión");
  ASSERT_TRUE(revertir(admin(), primero, "  Plantilla equivocada  ").ok);
  EXPECT_EQ(cuenta_vouchers(), "0");
  for (const auto& f : bandeja()) EXPECT_EQ(f["asientos"], Json::array()) << "pending again";
  const Json l = historial(admin())["lotes"][0];
  EXPECT_TRUE(l["revertido"].is_string());
  EXPECT_EQ(l["responsable"], "Administrador");
  EXPECT_EQ(l["motivo"], "Plantilla equivocada");
  EXPECT_EQ(l["detalle"].size(), 2u);
  EXPECT_EQ(Json::parse(revertir(admin(), primero).valor), "El lote ya no está disponible");
  EXPECT_EQ(falla({fila(ids[0], docs[0])}, primero), "No se guardó el lote. El lote ya fue procesado. Actualiza la bandeja");

  // The freed numbers are used again.
  const std::string segundo = nuevo_id();
  ASSERT_TRUE(lote(admin(), {fila(ids[0], docs[0])}, segundo).ok);
  EXPECT_EQ(uno("SELECT numero FROM public.comprobantes"), "1");
  // A later voucher in the journal keeps the batch.
  Json suelto = asiento(docs[2], "11", "2024-03-25");
  suelto["documentoId"] = ids[2];
  ASSERT_EQ(numero(suelto), 2);
  EXPECT_EQ(Json::parse(revertir(admin(), segundo).valor),
            "Hay asientos posteriores en el subdiario. Deshaz solo el lote más reciente");
  // So does an edit of one of its vouchers.
  const std::string tercero = nuevo_id();
  ASSERT_TRUE(lote(admin(), {fila(ids[3], docs[3]), fila(ids[4], docs[4])}, tercero).ok);
  Json cambio_glosa = Json::parse(uno("SELECT solicitud FROM public.comprobantes WHERE solicitud ->> 'documentoId' = $1", ids[3]));
  cambio_glosa["glosa"] = "Glosa corregida";
  cambio_glosa["revisionAnterior"] = 1;
  ASSERT_GT(numero(cambio_glosa), 0);
  EXPECT_EQ(Json::parse(revertir(admin(), tercero).valor),
            "El lote contiene asientos modificados. Revisa las correcciones individualmente");
  EXPECT_EQ(cuenta_vouchers(), "4");
}

// A batch whose payable a live application names stays until the application is reversed.
TEST_F(Lotes, ReversionConAplicacionVigente) {
  const Json doc = factura("F600", "1");
  const std::string id = guardar("Manual", doc), clave = nuevo_id();
  ASSERT_TRUE(lote(admin(), {fila(id, doc)}, clave).ok);
  const std::string compra = uno("SELECT id::text FROM public.comprobantes");
  const std::string pago = nuevo_id();
  Json debe = linea("4212", "118.00", "0.00");
  debe["rucTercero"] = "20123456789";
  ASSERT_GT(numero(solicitud(pago, "2024-03-21", claves["02"], {debe, linea("1041", "0.00", "118.00")})), 0);
  auto operar = [&](const Json& datos) {
    return admin().llamar("operar_cartera", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"datos", datos}});
  };
  auto visto = [](const std::string& asiento, int linea) {
    return Json{{"asiento", asiento}, {"linea", linea}, {"revision", 1}, {"version", nullptr}};
  };
  Json factura_vista = visto(compra, 1);
  factura_vista["importe"] = "118.00";
  const auto r = operar({{"accion", "aplicar"}, {"id", nuevo_id()}, {"fecha", "2024-03-22"}, {"pago", visto(pago, 1)},
                         {"items", {factura_vista}}, {"revision", true}});
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(Json::parse(revertir(admin(), clave).valor),
            "Hay cancelaciones vigentes. Revierte primero la aplicación en Cuentas por cobrar y pagar");
  EXPECT_EQ(cuenta_vouchers(), "2");
  ASSERT_TRUE(operar({{"accion", "anular"}, {"id", uno("SELECT id::text FROM public.cartera_aplicaciones")},
                      {"fecha", "2024-03-23"}, {"motivo", "Pago de otra factura"}})
                  .ok);
  EXPECT_TRUE(revertir(admin(), clave).ok);
  EXPECT_EQ(cuenta_vouchers(), "1");
}

// Batches and single vouchers of eight computers in one month: no deadlock, every correlative
// once, every document booked once.
TEST_F(Lotes, OchoPuestosAlMismoTiempo) {
  constexpr int puestos = 8, rondas = 6;
  std::vector<std::unique_ptr<Equipo>> equipos;
  for (int i = 0; i < puestos; ++i) equipos.push_back(estacion("admin", "administrador"));
  std::vector<std::vector<std::pair<std::string, Json>>> propios(puestos);
  Json todos = Json::array();
  for (int p = 0; p < puestos; ++p)
    for (int k = 0; k < rondas * 3; ++k) todos.push_back(factura(fmt_serie(p), std::to_string(k + 1)));
  ASSERT_EQ(razones("Manual", todos), Json(std::vector<Json>(todos.size(), nullptr)));
  for (int p = 0; p < puestos; ++p)
    for (int k = 0; k < rondas * 3; ++k)
      propios[p].push_back({uno("SELECT id::text FROM public.documentos_tributarios WHERE datos ->> 'serieDocumento' = $1 "
                                "AND datos ->> 'referencia' = $2",
                                fmt_serie(p), std::to_string(k + 1)),
                            factura(fmt_serie(p), std::to_string(k + 1))});
  std::atomic<int> fallos{0};
  std::vector<std::string> mensajes(puestos);
  std::barrier salida(puestos);
  std::vector<std::thread> hilos;
  for (int p = 0; p < puestos; ++p)
    hilos.emplace_back([&, p] {
      salida.arrive_and_wait();
      for (int k = 0; k < rondas; ++k) {
        const auto& [a, da] = propios[p][3 * k];
        const auto& [b, db] = propios[p][3 * k + 1];
        const auto& [c, dc] = propios[p][3 * k + 2];
        auto r = lote(*equipos[p], {fila(a, da), fila(b, db)});
        Json suelto = asiento(dc, "11", "2024-03-25");
        suelto["documentoId"] = c;
        auto s = contabilizar(*equipos[p], suelto);
        if (!r.ok || !s.ok) {
          ++fallos;
          mensajes[p] = r.ok ? s.valor : r.valor;
        }
      }
    });
  for (auto& h : hilos) h.join();
  for (const auto& m : mensajes) EXPECT_EQ(m, "");
  EXPECT_EQ(fallos.load(), 0);
  const int total = puestos * rondas * 3;
  EXPECT_EQ(uno("SELECT count(*) || ' ' || count(DISTINCT numero) || ' ' || min(numero) || ' ' || max(numero) "
                "FROM public.comprobantes"),
            fmt_cuenta(total));
  EXPECT_EQ(uno("SELECT count(*) || ' ' || count(DISTINCT documento) FROM public.documentos_asientos"),
            std::to_string(total) + " " + std::to_string(total));
}

// A withdrawal and a batch posting of the same document, started together.
TEST_F(Lotes, RetiroContraLoteSinInterbloqueo) {
  auto otro = estacion("admin", "administrador");
  carreras_de_retiro(
      *otro, [&](Equipo& e, const std::string& id, const Json& doc) { return lote(e, {fila(id, doc)}); },
      [](const Json& doc) {
        return "No se guardó el lote. Fila 1 · R001-" + doc["referencia"].get<std::string>() + ". " + no_disponible;
      });
}

}  // namespace
}  // namespace zulk::pruebas
