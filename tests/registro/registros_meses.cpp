// The registers of a month and the journal's references to documents: which rows a register
// holds and where their amounts come from, the month list's rules, and the CAR each reference
// takes from the month's SIRE files.
#include "documentos/entorno_documentos.hpp"

namespace zulk::pruebas {
namespace {

class RegistrosMeses : public PruebaDocumentos {
 protected:
  void SetUp() override {
    PruebaDocumentos::SetUp();
    if (HasFatalFailure()) return;
    exigir(superusuario().ejecutar(std::string("INSERT INTO empresa_") + ruc +
                                   ".plan_cuentas (codigo, descripcion, tipo) VALUES ('40111', 'IGV', public.tipo_cuenta('40111'))"));
  }

  // A voucher of journal `codigo` booking `doc` with base, IGV and total on their accounts.
  Json con_igv(const Json& doc, const std::string& codigo, bool venta = false) {
    Json lineas = venta ? Json::array({linea("7011", "100.00", "0.00"), linea("40111", "18.00", "0.00"), linea("1212", "0.00", "118.00")})
                        : Json::array({linea("6011", "100.00", "0.00"), linea("40111", "18.00", "0.00"), linea("4212", "0.00", "118.00")});
    Json datos = solicitud(nuevo_id(), "2024-03-15", claves[codigo], std::move(lineas));
    datos["documentoComun"] = comun_de(doc);
    return datos;
  }

  // A voucher written straight into journal "MCC" as the migration import writes it: MasterCont's
  // header in `origen`, no header document, two lines of a tie and two destination lines after
  // the request's own.
  std::string mastercont(int numero, const std::string& sistema = "mastercont") {
    auto c = superusuario();
    exigir(c.ejecutar("INSERT INTO public.subdiarios (ruc, clave, codigo, nombre) VALUES ($1, 'MCC', 'MCC', 'MasterCont · Compras') "
                      "ON CONFLICT DO NOTHING",
                      std::string(ruc)));
    const std::string id = nuevo_id();
    const Json lineas = {linea("6011", "100.00", "0.00"), linea("40111", "18.00", "0.00"), linea("4212", "0.00", "118.00"),
                         linea("6012", "7.00", "0.00"), linea("4212", "0.00", "7.00")};
    const Json solicitud = {{"id", id},
                            {"numero", numero},
                            {"fecha", "2024-03-12"},
                            {"glosa", "Compra migrada"},
                            {"subdiario", "MCC"},
                            {"referenciaMigracion", "MasterCont · COM 5 · Código 000123"},
                            {"origen", {{"codigo", "000123"}, {"fecha", "20240312"}, {"tipo", "01"}, {"serie", "F050"}, {"numero", "77"}}},
                            {"amarre", {{"lineas", {4, 5}}}},
                            {"lineas", lineas},
                            {"migracion", {{"sistema", sistema}}}};
    exigir(c.ejecutar("INSERT INTO public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, moneda, usuario, solicitud) "
                      "SELECT $1::uuid, $2, 2024, 3, '2024-03-12', 'MCC', $3, 'Compra migrada', 'PEN', u.id, $4::jsonb "
                      "FROM public.usuarios_sistema u WHERE u.username = 'admin'",
                      id, std::string(ruc), numero, solicitud.dump()));
    Json partidas = lineas;
    partidas.push_back(linea("901", "50.00", "0.00"));
    partidas.push_back(linea("791", "0.00", "50.00"));
    for (std::size_t i = 0; i < partidas.size(); ++i)
      exigir(c.ejecutar("INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, debe, haber) "
                        "VALUES ($1::uuid, $2, $3, $4, 'Línea', $5::numeric, $6::numeric)",
                        id, std::string(ruc), static_cast<int>(i + 1), partidas[i]["cuenta"].get<std::string>(),
                        partidas[i]["debe"].get<std::string>(), partidas[i]["haber"].get<std::string>()));
    return id;
  }

  Json registros(Json meses) { return admin().ok("registros_meses", {{"ruc", ruc}, {"ejercicio", 2024}, {"meses", std::move(meses)}}); }
  Json referencias() {
    return admin().ok("reportes_periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"referencias", true}})["referencias"];
  }
  // Rows by series and number.
  static std::map<std::string, Json> por_documento(const Json& filas) {
    std::map<std::string, Json> m;
    for (const auto& f : filas) m[f.value("serieDocumento", "") + "-" + f.value("referencia", "")] = f;
    return m;
  }
  void archivar_sire(const std::string& tabla, const std::string& libro, const Json& documentos) {
    auto c = superusuario();
    const Json contenido = {{"documentos", documentos}, {"observaciones", Json::array()}};
    if (tabla == "registro")
      exigir(c.ejecutar("INSERT INTO public.sire_soportes (ruc, ejercicio, mes, libro, clase, origen, autor, archivos, contenido) "
                        "VALUES ($1, 2024, 3, $2, 'registro', 'Archivo', 'Administrador', '[]', $3::jsonb)",
                        std::string(ruc), libro, contenido.dump()));
    else
      exigir(c.ejecutar("INSERT INTO public.sire_preliminares (ruc, ejercicio, mes, libro, propuesta, origen) "
                        "VALUES ($1, 2024, 3, $2, $3::jsonb, 'SUNAT')",
                        std::string(ruc), libro, contenido.dump()));
  }
};

TEST_F(RegistrosMeses, FilasEImportesDelMes) {
  // An "Asiento" document with its one voucher: amounts from the voucher's own lines.
  ASSERT_GT(numero(con_igv(factura("F100", "1"), "11")), 0);
  // Two documents on one voucher: neither takes the voucher's amounts.
  Json doble = con_igv(factura("F200", "1"), "11");
  doble["lineas"][0].update({{"tipoDocumento", "01"}, {"serieDocumento", "F201"}, {"referencia", "9"}, {"numeroDocumento", "9"},
                             {"rucTercero", "20123456789"}, {"fechaDocumento", "2024-03-11"}});
  ASSERT_GT(numero(doble), 0);
  // A SIRE document keeps its own amounts whatever its voucher holds.
  Json sire = factura("F300", "1", "236.00");
  sire["igv"] = "36.00";
  sire["base"] = "200.00";
  const std::string id_sire = guardar("SIRE", sire);
  Json de_sire = con_igv(sire, "11");
  de_sire["documentoId"] = id_sire;
  ASSERT_GT(numero(de_sire), 0);
  // A sales credit note of origin "Asiento": negative IGV and total.
  Json nota = factura("FC01", "5");
  nota["tipoDocumento"] = "07";
  ASSERT_GT(numero(con_igv(nota, "05", true)), 0);
  // MasterCont: one voucher books no document and is listed; one of another system is not.
  mastercont(1);
  mastercont(2, "otro");
  exigir(superusuario().ejecutar("UPDATE public.periodos SET migracion = $2::jsonb WHERE ruc = $1 AND ejercicio = 2024 AND mes = 3",
                                 std::string(ruc), R"({"sistema":"mastercont","casos":[{"id":1},{"id":2,"correccion":{}}]})"));

  // Months 3, 1, 3: two objects, ascending.
  const Json r = registros({3, 1, 3});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0]["compras"], (Json{{"mes", 1}, {"moneda", "PEN"}, {"abierto", true}, {"pendientes", 0}, {"documentos", Json::array()}}));
  const Json& compras = r[1]["compras"];
  EXPECT_EQ(compras["pendientes"], 1);
  auto filas = por_documento(compras["documentos"]);
  struct Caso {
    const char* documento;
    const char* origen;
    Json igv, total;
  };
  const Caso casos[] = {
      {"F100-1", "Asiento", "18.00", "118.00"},
      {"F200-1", "Asiento", nullptr, nullptr},
      {"F201-9", "Asiento", nullptr, nullptr},
      {"F300-1", "SIRE", "36.00", "236.00"},
      // Request lines 4 and 5 are a tie, 6 and 7 destination lines: neither counts.
      {"F050-77", "MasterCont", "18.00", "118.00"},
  };
  EXPECT_EQ(filas.size(), std::size(casos));
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.documento);
    ASSERT_TRUE(filas.count(caso.documento));
    const Json& f = filas[caso.documento];
    EXPECT_EQ(f["origen"], caso.origen);
    EXPECT_EQ(f.value("igv", Json()), caso.igv);
    EXPECT_EQ(f.value("total", Json()), caso.total);
  }
  const Json& mc = filas["F050-77"];
  EXPECT_EQ(mc["fechaDocumento"], "2024-03-12");
  EXPECT_EQ(mc["tipoDocumento"], "01");
  EXPECT_EQ(mc["moneda"], "PEN");
  EXPECT_EQ(mc["asientos"], (Json::array({{{"subdiario", "MCC"}, {"numero", 1}}})));
  // Ordered by emission date, then series, number and id.
  std::vector<std::string> orden;
  for (const auto& f : compras["documentos"]) orden.push_back(f["serieDocumento"].get<std::string>() + "-" + f["referencia"].get<std::string>());
  EXPECT_EQ(orden, (std::vector<std::string>{"F100-1", "F200-1", "F300-1", "F201-9", "F050-77"}))
      << "dates: " << compras["documentos"].dump();

  const Json& ventas = r[1]["ventas"]["documentos"];
  ASSERT_EQ(ventas.size(), 1u);
  EXPECT_EQ(ventas[0]["igv"], "-18.00");
  EXPECT_EQ(ventas[0]["total"], "-118.00");

  // A month never opened is no error.
  const Json mayo = admin().ok("registros_meses", {{"ruc", ruc}, {"ejercicio", 2025}, {"meses", {5}}})[0];
  EXPECT_EQ(mayo["ventas"], (Json{{"mes", 5}, {"moneda", "PEN"}, {"abierto", false}, {"pendientes", 0}, {"documentos", Json::array()}}));
}

TEST_F(RegistrosMeses, MesesInvalidosYEmpresaAjena) {
  const std::string invalidos = "Selecciona meses válidos del ejercicio.";
  const Json casos[][2] = {{2024, Json::array()}, {2024, {1, 13}}, {2024, {0}}, {0, {1}}, {10000, {1}},
                           {2024, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1}}};
  for (const auto& [ejercicio, meses] : casos)
    EXPECT_EQ(mensaje(admin(), "registros_meses", {{"ruc", ruc}, {"ejercicio", ejercicio}, {"meses", meses}}), invalidos)
        << ejercicio << " " << meses.dump();
  // Checked before any database work: even without a session.
  Equipo fuera;
  hacer_servidor(fuera);
  EXPECT_EQ(mensaje(fuera, "registros_meses", {{"ruc", ruc}, {"ejercicio", 2024}, {"meses", Json::array()}}), invalidos);
  EXPECT_EQ(mensaje(fuera, "registros_meses", {{"ruc", ruc}, {"ejercicio", 2024}, {"meses", {1}}}), "Inicia sesión");
  auto ana = estacion("ana", "asistente");
  EXPECT_EQ(mensaje(*ana, "registros_meses", {{"ruc", ruc}, {"ejercicio", 2024}, {"meses", {3}}}), "Sin acceso a esta empresa");
}

TEST_F(RegistrosMeses, ReferenciasYCarDeSire) {
  // Documents as SUNAT lists them: the stored identity matches whatever the padding.
  auto listado = [](Json doc, const std::string& car) {
    doc["car"] = car;
    doc["referencia"] = "000" + doc["referencia"].get<std::string>();
    return doc;
  };
  const Json repetido = factura("F001", "1"), propuesto = factura("F001", "2"), propio = factura("F001", "3"),
             manual = factura("F001", "4"), dos = factura("F001", "5");
  // Listed twice in the archived register, even with one CAR: ambiguous, though the proposal is clear.
  archivar_sire("registro", "RCE", Json::array({listado(repetido, "CAR-A"), listado(repetido, "CAR-A")}));
  archivar_sire("propuesta", "RCE", Json::array({listado(repetido, "CAR-B"), listado(propuesto, " CAR-P ")}));
  Json sire = propio;
  sire["car"] = "CAR-PROPIO";
  std::map<std::string, std::string> asientos;
  for (const auto& [nombre, doc, origen] : std::vector<std::tuple<std::string, Json, std::string>>{
           {"repetido", repetido, "Manual"}, {"propuesto", propuesto, "Manual"}, {"propio", sire, "SIRE"},
           {"manual", manual, "Manual"}, {"dos", dos, "Manual"}}) {
    Json datos = asiento(doc);
    datos["documentoId"] = guardar(origen, doc);
    ASSERT_GT(numero(datos), 0) << nombre;
    asientos[nombre] = datos["id"];
  }
  // A second voucher books "dos" through a historical link.
  Json otro = asiento(nullptr, "01", "2024-03-20");
  ASSERT_GT(numero(otro), 0);
  exigir(superusuario().ejecutar("INSERT INTO public.documentos_asientos (ruc, documento, comprobante, historico) "
                                 "SELECT $1, d.id, $2::uuid, true FROM public.documentos_tributarios d "
                                 "WHERE d.datos ->> 'serieDocumento' = 'F001' AND d.datos ->> 'referencia' = '5'",
                                 std::string(ruc), otro["id"].get<std::string>()));

  const Json r = referencias();
  ASSERT_EQ(r.size(), 6u) << r.dump();
  std::map<std::string, std::vector<Json>> por_numero;
  for (const auto& x : r) por_numero[x["documento"].get<std::string>()].push_back(x);
  struct Caso {
    const char* numero;
    Json car;
    bool ambiguo;
  };
  const Caso casos[] = {{"1", nullptr, true}, {"2", "CAR-P", false}, {"3", "CAR-PROPIO", false}, {"4", nullptr, false}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.numero);
    ASSERT_EQ(por_numero[caso.numero].size(), 1u);
    const Json& x = por_numero[caso.numero][0];
    EXPECT_EQ(x["car"], caso.car);
    EXPECT_EQ(x["carAmbiguo"], caso.ambiguo);
    EXPECT_EQ(x["cuo"], x["asiento"]);
  }
  const Json& uno_ = por_numero["2"][0];
  EXPECT_EQ(uno_, (Json{{"asiento", asientos["propuesto"]}, {"libro", "080000"}, {"cuo", asientos["propuesto"]},
                        {"documento", "2"}, {"serie", "F001"}, {"tipo", "01"}, {"emisor", "20123456789"},
                        {"fecha", "2024-03-10"}, {"vence", nullptr}, {"moneda", "PEN"}, {"carAmbiguo", false},
                        {"car", "CAR-P"}}));
  // Two vouchers on one document: two references, neither the document's only voucher.
  ASSERT_EQ(por_numero["5"].size(), 2u);
  for (const auto& x : por_numero["5"]) EXPECT_TRUE(x["cuo"].is_null());
}

}  // namespace
}  // namespace zulk::pruebas
