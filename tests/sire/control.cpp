// The monthly SIRE control (`control_sire`) with its difference labels and states, the internal
// close (`cierre_sire`) and the month lock it sets, through the dispatcher on the real database.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "db/esquema.hpp"
#include "sire/archivo.hpp"
#include "sire/entorno_mes.hpp"

namespace zulk::pruebas {
namespace {

const std::string cerrado_marzo = "El período 3/2024 está cerrado en Control SIRE. Un administrador o jefe debe reabrirlo.";
const std::string cambio = "El período cambió. Actualiza y revisa de nuevo";

class Control : public PruebaMes {
 protected:
  void SetUp() override {
    PruebaMes::SetUp();
    if (HasFatalFailure()) return;
    exigir(superusuario().ejecutar("INSERT INTO empresa_" + std::string(ruc) +
                                   ".plan_cuentas (codigo, descripcion, tipo) VALUES ('40111', 'IGV', "
                                   "public.tipo_cuenta('40111'))"));
  }

  // A purchase of the default purchase row, as the books hold it.
  static Json compra_local(const std::string& numero = "123", const std::string& total = "118.00",
                           const std::string& fecha = "2024-03-15") {
    Json d = factura("F001", numero, total, fecha, "20555555551");
    d["razonSocial"] = "PROVEEDOR SAC";
    return d;
  }
  // A voucher that books `doc` with base, IGV and total on their accounts.
  Json asiento_de(const Json& doc, const std::string& base = "100.00", const std::string& igv = "18.00",
                  const std::string& total = "118.00", const std::string& fecha = "2024-03-15") {
    Json d = solicitud(nuevo_id(), fecha, claves["11"],
                       {linea("6011", base, "0.00"), linea("40111", igv, "0.00"), linea("4212", "0.00", total)});
    d["documentoComun"] = comun_de(doc);
    return d;
  }
  // The month's definitive purchase register of these rows, archived from an upload.
  void definitivo(const std::vector<std::string>& filas, Libro libro = Libro::RCE) {
    std::string texto;
    for (const auto& f : filas) texto += f + "\n";
    auto r = archivar(parte(nombre_registro(libro, !filas.empty()), filas.empty() ? "\n" : texto), libro,
                      ultima(libro == Libro::RCE ? "RCE" : "RVIE"));
    ASSERT_TRUE(r.ok) << r.valor;
  }
  static Json fila_de(const Json& informe, const std::string& numero, const std::string& libro = "RCE") {
    for (const auto& f : informe[libro]["filas"])
      if (f["clave"][3] == numero) return f;
    return nullptr;
  }
  Json errores(const std::string& numero, const std::string& libro = "RCE") { return fila_de(control(), numero, libro)["errores"]; }

  // Documents as SIRE's reader makes them of this company's March rows.
  static std::vector<Json> leidos(const std::vector<std::string>& filas, Libro libro = Libro::RCE) {
    std::string txt;
    for (const auto& f : filas) txt += f + "\n";
    comandos::Propuesta p;
    const auto r = sire::leer_txt_propuesta(p, txt, ruc, "202403", "", libro);
    EXPECT_TRUE(r.has_value()) << r.error();
    return p.documentos;
  }
  // The month's proposal of these rows, stored as an uploaded file stores it.
  void propuesta(const std::vector<std::string>& filas, Libro libro = Libro::RCE) {
    const std::string l = libro == Libro::RCE ? "RCE" : "RVIE";
    std::string txt;
    for (const auto& f : filas) txt += f + "\n";
    const Json panel = admin().ok("panel_sire", {{"periodo", periodo()}, {"libro", l}});
    auto r = admin().llamar("archivo_propuesta", {{"periodo", periodo()}, {"libro", l}, {"anterior", panel["version"]},
                                                  {"contenido", comun::a_base64(txt)}});
    ASSERT_TRUE(r.ok) << r.valor;
  }
};

// A report as another run makes it again: ids and times by their order of appearance, the
// signature and the history (of those times) left out.
Json sin_lo_de_la_corrida(const Json& j, std::map<std::string, std::string>& vistos, bool id = false) {
  static const std::regex variable("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|[0-9]{4}-[0-9]{2}-[0-9]{2}T.*");
  if (j.is_string() && (id || std::regex_match(j.get<std::string>(), variable))) {
    auto [i, nuevo] = vistos.emplace(j.get<std::string>(), "#" + std::to_string(vistos.size()));
    return i->second;
  }
  if (j.is_array()) {
    Json a = Json::array();
    for (const auto& x : j) a.push_back(sin_lo_de_la_corrida(x, vistos));
    return a;
  }
  if (j.is_object()) {
    Json o = Json::object();
    for (const auto& [k, v] : j.items())
      if (k != "firma" && k != "historial") o[k] = sin_lo_de_la_corrida(v, vistos, k == "id");
    return o;
  }
  return j;
}

TEST_F(Control, EtiquetasDeDiferencias) {
  struct Caso {
    const char* que;
    std::function<void()> preparar;
    std::string numero;
    Json errores;
  };
  const std::vector<Caso> casos = {
      {"en el definitivo y sin documento", [this] { definitivo({compra_de({{9, "1"}})}); }, "1",
       {"Falta en Zulk"}},
      {"registrado sin asiento", [this] { guardar("Manual", compra_local("2")); }, "2", {"Sin contabilizar"}},
      {"contabilizado en febrero", [this] {
         guardar("Manual", compra_local("3", "118.00", "2024-02-05"));
         numero(asiento_de(compra_local("3", "118.00", "2024-02-05"), "100.00", "18.00", "118.00", "2024-02-10"), 2);
       }, "3", {"Otro período"}},
      {"contabilizado y fuera del definitivo", [this] {
         guardar("Manual", compra_local("4"));
         numero(asiento_de(compra_local("4")));
         definitivo({});
       }, "4", {"Falta en definitivo"}},
      {"dos veces en el definitivo", [this] {
         guardar("Manual", compra_local("5"));
         numero(asiento_de(compra_local("5")));
         definitivo({compra_de({{9, "5"}}), compra_de({{9, "5"}, {3, "CAR2"}})});
       }, "5", {"Duplicado en definitivo"}},
      {"anotado en febrero", [this] {
         guardar("Manual", compra_local("6"));
         numero(asiento_de(compra_local("6")));
         exigir(superusuario().ejecutar(
             "INSERT INTO public.sire_anotados (ruc, ejercicio, mes, libro, clave) "
             "SELECT ruc, 2024, 2, 'RCE', clave FROM public.documentos_tributarios WHERE datos ->> 'referencia' = '6'"));
       }, "6", {"Anotado en 02/2024"}},
      {"el asiento no suma el total ni el IGV", [this] {
         guardar("Manual", compra_local("7"));
         numero(asiento_de(compra_local("7"), "100.00", "8.00", "108.00"));
       }, "7", {"Total del asiento", "IGV del asiento"}},
      {"el definitivo difiere en base, total y fecha", [this] {
         guardar("Manual", compra_local("8"));
         numero(asiento_de(compra_local("8")));
         definitivo({compra_de({{9, "8"}, {14, "90.00"}, {24, "108.00"}, {4, "16/03/2024"}})});
       }, "8", {"Base", "Total", "Fecha"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    exigir(superusuario().ejecutar_guion(
        "DELETE FROM public.sire_soportes; DELETE FROM public.sire_anotados; DELETE FROM public.documentos_asientos;"
        "DELETE FROM public.partidas; DELETE FROM public.comprobantes; DELETE FROM public.documentos_tributarios;"));
    c.preparar();
    EXPECT_EQ(errores(c.numero), c.errores);
  }
}

// The comparable values of a document, called as the comparison calls them: conversion both
// ways, discounts, missing and malformed amounts, identity, customs, rate and modified document.
TEST_F(Control, ValoresComparables) {
  Json campos = Json::array();
  for (int i = 0; i < 32; ++i) campos.push_back(std::to_string(i));
  struct Caso {
    const char* que;
    Json doc;
    std::string tasa, destino;
    Json valores;
  };
  const std::vector<Caso> casos = {
      {"dólares a soles, con descuentos",
       {{"base", "100.00"}, {"igv", "18.00"}, {"total", "118.00"}, {"descuentoBase", "-10.00"}, {"descuentoIgv", "-1.80"},
        {"exonerado", "5.5"}, {"fechaDocumento", "2024-03-15"}, {"moneda", "USD"}, {"tipoCambio", "3.750"},
        {"identidad", ""}, {"rucTercero", "20555555551"}, {"razonSocial", "P SAC"}, {"car", "C1"}, {"tipoDocumento", "01"}},
       "3.7123", "PEN",
       {{"base", "334.11"}, {"igv", "60.14"}, {"total", "438.05"}, {"fecha", "2024-03-15"}, {"moneda", "USD"},
        {"tercero", "20555555551"}, {"nombre", "P SAC"}, {"car", "C1"}, {"pagoAduana", nullptr},
        {"desglose", {5.5, 0, 0, 0, -10.0, -1.8}}, {"tc", 3.75}, {"modifica", nullptr}}},
      {"soles a dólares, aduana, sin total y tipo de cambio con coma",
       {{"base", "100.00"}, {"igv", "18.00"}, {"moneda", "PEN"}, {"tipoCambio", "3,75"}, {"identidad", "-20555-"},
        {"tipoDocumento", "50"}, {"anioDam", "2024"}, {"vencimiento", "2024-04-01"}},
       "3.75", "USD",
       {{"base", "26.67"}, {"igv", "4.80"}, {"total", nullptr}, {"fecha", nullptr}, {"moneda", "PEN"},
        {"tercero", "-20555-"}, {"nombre", nullptr}, {"car", nullptr}, {"pagoAduana", "2024-04-01"},
        {"desglose", {0, 0, 0, 0, 0, 0}}, {"tc", nullptr}, {"modifica", nullptr}}},
      {"nota de crédito de compras, IGV ilegible",
       {{"base", "-100"}, {"igv", "abc"}, {"total", "-118.5"}, {"tipoDocumento", "7"}, {"moneda", "PEN"},
        {"camposRce", campos}, {"camposRvie", campos}},
       "1", "PEN",
       {{"base", "-100.00"}, {"igv", "0.00"}, {"total", "-118.50"}, {"fecha", nullptr}, {"moneda", "PEN"},
        {"tercero", ""}, {"nombre", nullptr}, {"car", nullptr}, {"pagoAduana", nullptr},
        {"desglose", {0, 0, 0, 0, 0, 0}}, {"tc", nullptr}, {"modifica", {"27", "28", "29", "30", "31"}}}},
      {"nota de débito de ventas",
       {{"total", "10"}, {"tipoDocumento", "88"}, {"camposRvie", campos}}, "1", "PEN",
       {{"base", "0.00"}, {"igv", "0.00"}, {"total", "10.00"}, {"fecha", nullptr}, {"moneda", nullptr},
        {"tercero", ""}, {"nombre", nullptr}, {"car", nullptr}, {"pagoAduana", nullptr},
        {"desglose", {0, 0, 0, 0, 0, 0}}, {"tc", nullptr}, {"modifica", {"28", "29", "30", "31"}}}},
      {"sin documento", nullptr, "1", "PEN", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    const std::string t = std::string(exigir(superusuario().ejecutar(
        "SELECT coalesce(public.sire_valores($1::jsonb, $2::numeric, $3)::text, 'null')",
        c.doc.is_null() ? std::optional<std::string>() : std::optional<std::string>(c.doc.dump()), c.tasa,
        c.destino)).texto(0, 0));
    EXPECT_EQ(Json::parse(t), c.valores) << t;
  }
}

// An amount is read only as an optional minus, 1 to 15 digits and optionally a point and 1 to 6
// decimals; anything else counts as missing.
TEST_F(Control, LosImportesQueSeLeen) {
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"123456789012345", "123456789012345"}, {"-123456789012345.123456", "-123456789012345.123456"},
      {"0012.50", "12.50"},                   {"7", "7"},
      {"1234567890123456", "null"},           {"1.1234567", "null"},
      {"1.", "null"},                         {".5", "null"},
      {"-", "null"},                          {"--1", "null"},
      {"1-2", "null"},                        {"1.2.3", "null"},
      {"", "null"},                           {" 1", "null"},
      {"+1", "null"},                         {"1e5", "null"},
  };
  for (const auto& [texto, numero] : casos)
    EXPECT_EQ(exigir(superusuario().ejecutar("SELECT coalesce(public.numero_o_nulo($1)::text, 'null')", texto)).texto(0, 0),
              numero)
        << texto;
}

// Every step of the comparison on one month, the whole answer pinned: which proposal and
// definitive row each identity shows, the rate, the voucher chosen and its journal sums, and
// each label; and the year's summaries of the same books.
TEST_F(Control, UnMesConCadaCasoYSuAnio) {
  auto fila = [](const std::string& n, std::map<int, std::string> c = {}) {
    c.emplace(9, n);
    c.emplace(3, "CAR" + n);
    return compra_de(c);
  };
  auto asiento_con = [&](const Json& doc, const std::string& base, const std::string& igv, const std::string& total,
                         const std::string& fecha = "2024-03-15") { return asiento_de(doc, base, igv, total, fecha); };
  auto enlazar = [&](const std::string& documento, const std::string& comprobante, bool historico) {
    exigir(superusuario().ejecutar("INSERT INTO public.documentos_asientos (ruc, documento, comprobante, historico) "
                                   "VALUES ($1, $2::uuid, $3::uuid, $4)",
                                   std::string(ruc), documento, comprobante, historico));
  };
  auto id_de = [&](const std::string& numero) {
    return uno("SELECT id::text FROM public.documentos_tributarios WHERE datos ->> 'referencia' = $1", numero);
  };

  // SIRE's purchases imported into the books, and the month's proposal.
  const std::string redondeo = fila("15", {{24, "118.01"}});
  const std::string nota = fila("16", {{6, "07"}, {14, "-100.00"}, {15, "-18.00"}, {24, "-118.00"}});
  const std::string dolares = fila("18", {{25, "USD"}, {26, "3.750"}});
  const auto sire = leidos({fila("1"), fila("2"), fila("5"), fila("7"), fila("8"), fila("9"), redondeo, nota, dolares,
                            fila("20")});
  ASSERT_EQ(razones("SIRE", Json(sire)), Json(std::vector<Json>(sire.size(), nullptr)));
  propuesta({fila("1"), fila("2"), fila("6"), fila("9"), fila("19"), fila("20"), fila("20", {{3, "CAR20B"}})});
  for (const auto& d : sire) {
    const std::string n = d["referencia"];
    if (n == "2") continue;
    if (n == "8") numero(asiento_con(d, "100.00", "8.00", "108.00"));
    else if (n == "15") numero(asiento_con(d, "100.01", "18.00", "118.01"));
    else if (n == "16") {
      Json a = solicitud(nuevo_id(), "2024-03-15", claves["11"],
                         {linea("4212", "118.00", "0.00"), linea("6011", "0.00", "100.00"), linea("40111", "0.00", "18.00")});
      a["documentoComun"] = comun_de(d);
      numero(a);
    } else numero(asiento_de(d));
  }
  exigir(superusuario().ejecutar(
      "INSERT INTO public.sire_anotados (ruc, ejercicio, mes, libro, clave) "
      "SELECT ruc, 2024, 2, 'RCE', clave FROM public.documentos_tributarios WHERE datos ->> 'referencia' = '7'"));

  // Purchases typed by hand: one filed and booked in February, one filed in February and booked
  // now, two in dollars (one voucher without its rate), two sharing a voucher, one with a second
  // voucher, and a voucher whose document only the voucher knows; a batch's recorded rounding.
  guardar("Manual", compra_local("3", "118.00", "2024-02-05"), Libro::RCE, 2);
  const Json febrero = asiento_de(compra_local("3", "118.00", "2024-02-05"), "100.00", "18.00", "118.00", "2024-02-10");
  numero(febrero, 2);
  guardar("Manual", compra_local("21", "118.00", "2024-02-20"), Libro::RCE, 2);
  numero(asiento_de(compra_local("21", "118.00", "2024-02-20")));
  for (const char* n : {"4", "12", "13", "14"}) guardar("Manual", compra_local(n));
  for (const char* n : {"4", "12", "14"}) numero(asiento_de(compra_local(n)));
  Json usd = compra_local("10");
  usd["moneda"] = "USD";
  guardar("Manual", usd);
  numero(asiento_de(usd));
  usd = compra_local("11");
  usd["moneda"] = "USD";
  guardar("Manual", usd);
  Json con_tasa = asiento_de(usd, "375.00", "67.50", "442.50");
  con_tasa.update({{"tipoCambio", "3.750"}, {"modalidadCambio", "pactado"}, {"fuenteCambio", "Manual"}});
  numero(con_tasa);
  enlazar(id_de("13"), uno("SELECT comprobante::text FROM public.documentos_asientos WHERE documento = $1::uuid", id_de("12")),
          false);
  enlazar(id_de("14"), febrero["id"], true);
  numero(asiento_de(compra_local("22")));
  con_redondeo("30");

  // The definitive register: some rows twice or changed, one that the books lack, one of February.
  definitivo({fila("1"), fila("2"), fila("3", {{4, "05/02/2024"}}), fila("5"), fila("5", {{3, "CAR5B"}}), fila("6"),
              fila("7"), fila("8"), fila("9", {{14, "90.00"}, {24, "108.00"}, {4, "16/03/2024"}}), redondeo, nota,
              fila("18", {{25, "USD"}, {26, "3.800"}, {20, "5.00"}}), fila("20")});

  // Sales: one booked and declared, one declared only.
  const auto ventas = leidos({venta_de()}, Libro::RVIE);
  ASSERT_EQ(razones("SIRE", Json(ventas), true, Libro::RVIE), Json::array({nullptr}));
  Json venta = solicitud(nuevo_id(), "2024-03-15", claves["05"],
                         {linea("1212", "118.00", "0.00"), linea("7011", "0.00", "100.00"), linea("40111", "0.00", "18.00")});
  venta["documentoComun"] = comun_de(ventas.at(0));
  numero(venta);
  definitivo({venta_de(), venta_de({{8, "2"}, {3, "CAR10"}})}, Libro::RVIE);

  std::map<std::string, std::string> vistos;
  const Json informe = {{"mes", sin_lo_de_la_corrida(control(), vistos)}, {"anio", sin_lo_de_la_corrida(control(0), vistos)}};
  std::ifstream f(std::string(ZULK_FUENTES) + "/tests/datos/control_sire_mes.json");
  ASSERT_TRUE(f) << informe.dump(1);
  EXPECT_EQ(informe, Json::parse(f)) << informe.dump(1);
}

// The year compares each register once for all its months: every month counts its own rows as
// its own control does, a document declared in two months and booked in the second included.
TEST_F(Control, ElAnioCuentaCadaMesComoSuControl) {
  guardar("Manual", compra_local("1", "118.00", "2024-02-15"), Libro::RCE, 2);
  numero(asiento_de(compra_local("1", "118.00", "2024-02-15"), "100.00", "18.00", "118.00", "2024-02-15"), 2);
  guardar("Manual", compra_local("2", "118.00", "2024-02-15"), Libro::RCE, 2);
  numero(asiento_de(compra_local("2", "118.00", "2024-02-15")));
  guardar("Manual", compra_local("3"));
  numero(asiento_de(compra_local("3")));
  // Each month's first register, from an upload.
  auto definitivo_de = [&](int mes, const std::vector<std::string>& filas) {
    std::string texto;
    for (const auto& f : filas) texto += f + "\n";
    const std::string aaaamm = "20240" + std::to_string(mes);
    auto r = admin().llamar("archivar_sire", {{"periodo", periodo(mes)}, {"libro", "RCE"}, {"anterior", "0"},
                                              {"archivo", parte(nombre_registro(Libro::RCE, true, ".txt", aaaamm), texto)},
                                              {"constancia", nullptr}});
    ASSERT_TRUE(r.ok) << r.valor;
  };
  definitivo_de(2, {compra_de({{9, "1"}, {3, "CAR1"}, {4, "15/02/2024"}}, "202402"),
                    compra_de({{9, "2"}, {3, "CAR2"}, {4, "15/02/2024"}}, "202402")});
  definitivo_de(3, {compra_de({{9, "2"}, {3, "CAR2"}}), compra_de({{9, "3"}, {3, "CAR3"}})});

  const Json anio = control(0);
  for (const int mes : {2, 3}) {
    const Json solo = control(mes);
    for (const char* cuenta : {"propuestos", "leidos", "contables", "pendientes", "cambios"})
      EXPECT_EQ(anio[mes - 1]["RCE"][cuenta], solo["RCE"][cuenta]) << mes << " " << cuenta;
  }
  EXPECT_EQ(anio[1]["RCE"]["contables"], 1);
  EXPECT_EQ(anio[2]["RCE"]["contables"], 2);
  EXPECT_EQ(fila_de(control(2), "2")["errores"], Json({"Anotado en 03/2024", "Otro período"}));
  EXPECT_EQ(errores("2"), Json({"Anotado en 02/2024", "Fecha"}));
  EXPECT_EQ(errores("3"), Json::array());
}

// The rows stored beside a proposal and a register (each document's identity and compared
// members) are those computed now after every write of a member they read, of the register
// they belong to, and after an update that found a column computed on other rules or the
// identities alone that came before them; so is a register's count of observations.
TEST_F(Control, LasFilasGuardadasSonLasDeSusDocumentos) {
  propuesta({compra_de({{9, "1"}}), compra_de({{9, "2"}})});
  definitivo({compra_de({{9, "1"}, {3, "CAR1"}}), compra_de({{9, "2"}, {3, "CAR2"}})});
  // Documents whose stored row is not the one computed now, and the documents compared; a row
  // without its document, or a document without its row, is one of them.
  auto desacuerdos = [&] {
    return uno(R"(
      SELECT count(*) FILTER (WHERE e.doc IS NULL
                                 OR e.clave IS DISTINCT FROM
                                    public.clave_compra(e.doc || jsonb_build_object('libro', f.libro))
                                 OR e.campos IS DISTINCT FROM public.sire_campos(e.doc))
             || '/' || count(*)
      FROM (SELECT s.libro, s.propuesta AS datos, s.filas FROM public.sire_preliminares s WHERE s.propuesta IS NOT NULL
            UNION ALL
            SELECT s.libro, s.contenido, s.filas FROM public.sire_soportes s WHERE s.clase = 'registro') f,
      ROWS FROM (jsonb_array_elements(f.datos -> 'documentos'), unnest(f.filas)) e (doc, clave, campos))") +
           uno(R"(
      SELECT coalesce(' alertas ' || string_agg(s.id::text, ','), '') FROM public.sire_soportes s
      WHERE s.alertas IS DISTINCT FROM CASE WHEN s.clase = 'registro'
                                            THEN jsonb_array_length(s.contenido -> 'observaciones') ELSE 0 END)");
  };
  ASSERT_EQ(desacuerdos(), "0/4");
  const struct {
    const char* miembro;
    const char* valor;
  } cambios[] = {{"rucTercero", "\"20666666661\""}, {"tipoDocumento", "\"BOLETA DE VENTA\""},
                 {"total", "\"120.00\""},          {"moneda", "\"USD\""},
                 {"serieDocumento", "\" f 007 \""},  {"referencia", "\"0099\""},
                 {"numeroDocumento", "\"00042\""},   {"tipoDocumento", "\"50\""},
                 {"anioDam", "\"2023\""},            {"anioDam", "null"},
                 {"rucTercero", "\"x\""},            {"libro", "\"RVIE\""}};
  for (const auto& c : cambios) {
    for (const char* sql : {
             "UPDATE public.sire_preliminares SET propuesta = jsonb_set(propuesta, '{documentos,0}', "
             "propuesta #> '{documentos,0}' || jsonb_build_object($1::text, $2::jsonb)) WHERE propuesta IS NOT NULL",
             "UPDATE public.sire_soportes SET contenido = jsonb_set(contenido, '{documentos,1}', "
             "contenido #> '{documentos,1}' || jsonb_build_object($1::text, $2::jsonb)) WHERE clase = 'registro'"})
      exigir(superusuario().ejecutar(sql, std::string(c.miembro), std::string(c.valor)));
    EXPECT_EQ(desacuerdos(), "0/4") << c.miembro << " " << c.valor;
  }
  exigir(superusuario().ejecutar("UPDATE public.sire_soportes SET libro = 'RVIE' WHERE clase = 'registro'"));
  EXPECT_EQ(desacuerdos(), "0/4");
  exigir(superusuario().ejecutar(
      "INSERT INTO public.sire_soportes (ruc, ejercicio, mes, libro, clase, origen, autor, archivos, contenido) "
      "SELECT ruc, ejercicio, mes, 'RCE', clase, origen, autor, archivos, contenido FROM public.sire_soportes"));
  EXPECT_EQ(desacuerdos(), "0/6");
  EXPECT_EQ(uno("SELECT count(*) FROM public.sire_soportes WHERE clase = 'registro' AND (filas[1]).clave IS NULL"), "0");
  exigir(superusuario().ejecutar(
      "UPDATE public.sire_soportes SET contenido = jsonb_set(contenido, '{observaciones}', '[\"una\", \"otra\"]') "
      "WHERE id = (SELECT min(id) FROM public.sire_soportes WHERE clase = 'registro')"));
  EXPECT_EQ(desacuerdos(), "0/6");

  // A database whose stored rows were computed otherwise, or that kept only the identities and
  // no count, has them computed again.
  exigir(superusuario().ejecutar_guion(
      "ALTER TABLE public.sire_soportes DROP COLUMN filas, DROP COLUMN alertas, ADD COLUMN claves jsonb; "
      "UPDATE public.sire_soportes SET claves = '[]'; COMMENT ON COLUMN public.sire_soportes.claves IS 'antes'; "
      "ALTER TABLE public.sire_preliminares DROP COLUMN filas, ADD COLUMN filas public.sire_fila[]; "
      "UPDATE public.sire_preliminares SET filas = '{}'; COMMENT ON COLUMN public.sire_preliminares.filas IS 'antes'"));
  auto c = superusuario();
  exigir(db::instalar_esquema(c, exigir(db::preparar_guiones(db::guiones_del_programa()))));
  EXPECT_EQ(desacuerdos(), "0/6");
  EXPECT_EQ(uno("SELECT count(*) FROM pg_attribute WHERE attrelid = 'public.sire_soportes'::regclass "
                "AND attname = 'claves' AND NOT attisdropped"),
            "0");
}

TEST_F(Control, UnaNotaDeCreditoSeComparaEnNegativo) {
  Json nota = compra_local("9", "-118.00");
  nota["tipoDocumento"] = "07";
  nota["base"] = "-100.00";
  nota["igv"] = "-18.00";
  guardar("Manual", nota);
  Json d = solicitud(nuevo_id(), "2024-03-15", claves["11"],
                     {linea("4212", "118.00", "0.00"), linea("6011", "0.00", "100.00"), linea("40111", "0.00", "18.00")});
  d["documentoComun"] = comun_de(nota);
  numero(d);
  const Json f = fila_de(control(), "9");
  EXPECT_EQ(f["asiento"]["total"], "-118.00");
  EXPECT_EQ(f["errores"], Json::array()) << f;
  EXPECT_EQ(f["asiento"]["igv"], "-18.00");
}

TEST_F(Control, EstadosDeLosMeses) {
  // January: a voucher linked to no document is no SIRE work.
  numero(solicitud(nuevo_id(), "2024-01-10", claves["01"], {linea("6011", "10.00", "0.00"), linea("1011", "0.00", "10.00")}), 1);
  // February: one document whose voucher agrees with it.
  guardar("Manual", factura("F001", "123", "118.00", "2024-02-15", "20555555551"), Libro::RCE, 2);
  numero(asiento_de(factura("F001", "123", "118.00", "2024-02-15", "20555555551"), "100.00", "18.00", "118.00", "2024-02-15"), 2);
  // March: a document not posted.
  guardar("Manual", compra_local("2"));
  const Json anio = control(0);
  ASSERT_EQ(anio.size(), 12u);
  std::vector<std::string> estados;
  for (const auto& m : anio) estados.push_back(m["estado"]);
  // The year's summary skips the comparison of March, which has neither proposal nor register.
  EXPECT_EQ(estados, (std::vector<std::string>{"Pendiente", "En proceso", "Pendiente", "Pendiente", "Pendiente",
                                               "Pendiente", "Pendiente", "Pendiente", "Pendiente", "Pendiente",
                                               "Pendiente", "Pendiente"}));
  EXPECT_EQ(admin().ok("control_sire", {{"periodo", {{"ruc", ruc}, {"ejercicio", 2025}, {"mes", 0}}}})[4],
            Json({{"mes", 5}, {"estado", "Sin abrir"}}));
  EXPECT_EQ(anio[1]["RCE"]["contables"], 1);
  EXPECT_FALSE(anio[1]["RCE"].contains("filas"));
  EXPECT_EQ(control(2)["estado"], "En proceso");
  EXPECT_EQ(control()["estado"], "Diferencias");
  EXPECT_EQ(Json::parse(admin().llamar("control_sire", {{"periodo", periodo(13)}}).valor), "Mes inválido");

  // March with both definitive registers, empty, and nothing booked: reconciled; then closed.
  exigir(superusuario().ejecutar("DELETE FROM public.documentos_tributarios WHERE mes = 3"));
  definitivo({});
  definitivo({}, Libro::RVIE);
  const Json marzo = control();
  EXPECT_EQ(marzo["estado"], "Conciliado") << marzo;
  ASSERT_TRUE(cierre(admin(), true, marzo["firma"]).ok);
  EXPECT_EQ(control()["estado"], "Cerrado");
}

TEST_F(Control, ElCierreFirmaElInformeMostrado) {
  definitivo({});
  definitivo({}, Libro::RVIE);
  const Json antes = control();
  ASSERT_EQ(antes["estado"], "Conciliado");
  auto jefe = estacion("jefe", "jefe");
  auto asistente = estacion("ana", "asistente");
  // Heads see every company; the assistant is assigned this one.
  admin().ok("guardar_usuario", {{"datos", {{"id", uno("SELECT id::text FROM public.usuarios_sistema WHERE username='ana'")},
                                            {"usuario", "ana"}, {"nombre", "Nombre de ana"}, {"rol", "asistente"},
                                            {"activo", true}, {"empresas", Json::array({ruc})}}}});
  EXPECT_EQ(Json::parse(cierre(*asistente, true, antes["firma"]).valor),
            "Solo un administrador o jefe puede cerrar o reabrir el mes");
  EXPECT_EQ(Json::parse(cierre(admin(), true, antes["firma"], " ab ").valor), "Indica el motivo (5 a 500 caracteres)");
  // Any SIRE write of the month in between changes the signature: here a dossier review.
  const std::string carpeta = admin().ok("expediente_sire", {{"periodo", periodo()}})["firma"];
  admin().ok("guardar_revision_sire", {{"periodo", periodo()}, {"clase", "621"}, {"anterior", carpeta},
                                      {"filas", Json::array()}, {"motivo", "Sin casillas"}});
  EXPECT_EQ(Json::parse(cierre(admin(), true, antes["firma"]).valor), cambio);
  const Json ahora = control();
  ASSERT_TRUE(cierre(*jefe, true, ahora["firma"]).ok);
  EXPECT_EQ(Json::parse(cierre(*jefe, true, ahora["firma"]).valor), cambio);
  const Json cerrado = control();
  EXPECT_EQ(cerrado["historial"][0]["accion"], "Cierre interno");
  EXPECT_EQ(cerrado["historial"][0]["detalle"]["RCE"], ultima("RCE"));
  EXPECT_EQ(cerrado["historial"][0]["detalle"]["firma"], ahora["firma"]);
  ASSERT_TRUE(cierre(admin(), false, cerrado["firma"], "Falta un ajuste").ok);
  EXPECT_EQ(control()["historial"][0]["accion"], "Reapertura");
}

TEST_F(Control, ConPendientesNoSeCierra) {
  guardar("Manual", compra_local("2"));
  definitivo({});
  definitivo({}, Libro::RVIE);
  const Json m = control();
  EXPECT_EQ(m["estado"], "Diferencias");
  EXPECT_EQ(Json::parse(cierre(admin(), true, m["firma"]).valor),
            "Se necesitan los dos registros definitivos conciliados y moneda contable");
}

TEST_F(Control, ElMesCerradoRechazaCadaEscrituraHastaReabrir) {
  const Json doc = compra_local("1");
  const std::string documento = guardar("Manual", doc);
  const Json datos = asiento_de(doc);
  numero(datos);
  // A month whose document is posted and declared.
  definitivo({compra_de({{9, "1"}})});
  definitivo({}, Libro::RVIE);
  Json m = control();
  ASSERT_EQ(m["estado"], "Conciliado") << m;
  ASSERT_TRUE(cierre(admin(), true, m["firma"]).ok);

  const std::string version = admin().ok("panel_sire", {{"periodo", periodo()}, {"libro", "RCE"}})["version"];
  struct Escritura {
    const char* que;
    std::function<std::string()> hacer;
  };
  auto texto = [](const Contestacion& c) { return c.ok ? std::string("ok") : Json::parse(c.valor).get<std::string>(); };
  const std::vector<Escritura> escrituras = {
      {"un comprobante", [&] { return texto(contabilizar(admin(), asiento(Json(), "01"))); }},
      {"una línea", [&] {
         auto r = superusuario().ejecutar("UPDATE public.partidas SET descripcion = 'x' WHERE comprobante = $1::uuid",
                                          datos["id"].get<std::string>());
         return r ? std::string("ok") : db::mensaje_de_error(r.error());
       }},
      {"un documento", [&] {
         auto r = recibir(admin(), "Manual", Json::array({compra_local("77")}), true);
         return r ? std::string("ok") : r.error();
       }},
      {"una decisión del preliminar", [&] {
         return texto(admin().llamar("editar_preliminar", {{"periodo", periodo()}, {"libro", "RCE"}, {"version", version},
                                                           {"llave", "k"}, {"cambio", nullptr}}));
       }},
      {"un archivo", [&] { return texto(archivar(parte(nombre_registro(Libro::RCE, true), compra_de()), Libro::RCE, ultima())); }},
      {"un control de regímenes", [&] {
         return texto(admin().llamar("guardar_regimenes", {{"periodo", periodo()}, {"libro", "RCE"}, {"documento", documento},
                                                           {"anterior", nullptr}, {"movimientos", Json::array()},
                                                           {"motivo", "Sin movimientos"}}));
       }},
      {"una revisión del expediente", [&] {
         return texto(admin().llamar("guardar_revision_sire", {{"periodo", periodo()}, {"clase", "621"},
                                                               {"anterior", admin().ok("expediente_sire", {{"periodo", periodo()}})["firma"]},
                                                               {"filas", Json::array()},
                                                               {"motivo", "Sin casillas"}}));
       }},
  };
  for (const auto& e : escrituras)
    EXPECT_EQ(e.hacer(), std::string(e.que) == std::string("un archivo") ? "Abre o reabre el mes de trabajo antes de cargar archivos"
                                                                          : cerrado_marzo)
        << e.que;
  m = control();
  ASSERT_TRUE(cierre(admin(), false, m["firma"], "Corrección").ok);
  for (const auto& e : escrituras) EXPECT_EQ(e.hacer(), "ok") << e.que;
}

}  // namespace
}  // namespace zulk::pruebas
