// Every "descargar" variant queued with pedido_sire and served by the server against the fake
// SUNAT: proposals through their tickets, registers, constancias, casillas, and the refusals.
#include "comun/base64.hpp"
#include "sire/entorno_sire.hpp"
#include "sire/filas.hpp"

namespace zulk::pruebas {
namespace {

const std::string base = "/v1/contribuyente/migeigv/libros";
const std::string tickets = "GET " + base + "/rvierce/gestionprocesosmasivos/web/masivo/consultaestadotickets";
const std::string archivos = "GET " + base + "/rvierce/gestionprocesosmasivos/web/masivo/archivoreporte";

Json respuesta_json(Json cuerpo, int estado = 200) { return {{"estado", estado}, {"cuerpo", std::move(cuerpo)}}; }

// A finished ticket row with its report files.
Json terminado(const std::string& ticket, const std::string& mes, Json estado, int archivos = 1) {
  Json fila = {{"perTributario", mes}, {"numTicket", ticket}, {"codProceso", "10"}};
  fila.update(estado);
  Json lista = Json::array();
  for (int i = 0; i < archivos; ++i)
    lista.push_back({{"nomArchivoReporte", "LE" + std::to_string(i) + ".zip"}, {"codTipoArchivoReporte", "01"}});
  fila["archivoReporte"] = lista;
  return {{"registros", {fila}}};
}

class Descargas : public PruebaSire {
 protected:
  void SetUp() override {
    PruebaSire::SetUp();
    iniciar_trabajador();
  }
  // Credentials saved through a fake that only knows the token, then the scenario of the test.
  std::unique_ptr<SunatFalso> con_credenciales(Json escenario) {
    {
      SunatFalso inicial(token_ok());
      EXPECT_EQ(gestionar(*jefa, "guardar", credenciales()), nullptr);
    }
    escenario.update(token_ok());
    return std::make_unique<SunatFalso>(escenario);
  }
  Json descargar(Equipo& e, const Json& carga) {
    auto r = pedir(e, ruc_sire, "descargar", carga);
    return r ? Json::parse(*r) : Json(r.error());
  }
  static Json consulta(const std::string& ruta, const SunatFalso& s) {
    for (const auto& l : s.registro())
      if (l["ruta"] == ruta) return l["consulta"];
    return nullptr;
  }
};

TEST_F(Descargas, LaPropuestaSigueSuTicketHastaTerminarYSeLeeDelZip) {
  const std::string zip = zip_de({{"propuesta.txt", compra() + "\n" + compra({{6, "91"}})}});
  auto sunat = con_credenciales(Json{
      {"GET " + base + "/rce/propuesta/web/propuesta/202403/exportacioncomprobantepropuesta",
       {respuesta_json({{"numTicket", "20240300001"}})}},
      {tickets, {respuesta_json({{"registros", Json::array()}}), respuesta_json(terminado("20240300001", "202403",
                                                                                         {{"codEstadoProceso", "06"}}))}},
      {archivos, {{{"cuerpo64", comun::a_base64(zip)}}}}});
  const Json p = descargar(*rosa, {"202403", "RCE"});
  ASSERT_TRUE(p.is_object()) << p;
  ASSERT_EQ(p["documentos"].size(), 1u);
  EXPECT_EQ(p["documentos"][0]["ticket"], "20240300001");
  EXPECT_EQ(p["observaciones"], Json({"Fila 2 · F001-123 · no domiciliado: revisar en el registro separado antes de continuar"}));
  EXPECT_FALSE(p.contains("rangos"));
  EXPECT_EQ(sunat->rutas(), (std::vector<std::string>{
                                "POST /v1/clientessol/cliente-1/oauth2/token/",
                                "GET " + base + "/rce/propuesta/web/propuesta/202403/exportacioncomprobantepropuesta",
                                tickets.substr(0), tickets, archivos}));
  const auto registro = sunat->registro();
  EXPECT_EQ(registro[1]["consulta"], Json::parse(R"([["codTipoArchivo","0"],["codOrigenEnvio","2"]])"));
  EXPECT_EQ(registro[1]["cabeceras"]["authorization"], "Bearer tok-123");
  EXPECT_EQ(registro[3]["consulta"], Json::parse(R"([["perIni","202403"],["perFin","202403"],["page","1"],["perPage","20"],)"
                                                 R"(["numTicket","20240300001"],["codLibro","080000"],["codOrigenEnvio","2"]])"));
  EXPECT_EQ(registro[4]["consulta"], Json::parse(R"([["nomArchivoReporte","LE0.zip"],["codTipoArchivoReporte","01"],)"
                                                 R"(["perTributario","202403"],["codProceso","10"],)"
                                                 R"(["numTicket","20240300001"],["codLibro","080000"]])"));
}

TEST_F(Descargas, LaPropuestaDelRviePorFechasTerminaPorSuDescripcion) {
  const std::string zip = zip_de({{"v.txt", venta({{4, "2024-02-10"}}, "202402")}});
  auto sunat = con_credenciales(Json{
      {"GET " + base + "/rvie/propuesta/web/propuesta/202402/exportapropuesta", {respuesta_json({{"numTicket", "77"}})}},
      {tickets, {respuesta_json(terminado("77", "202402", {{"desEstadoProceso", "TeRmInAdO"}}))}},
      {archivos, {{{"cuerpo64", comun::a_base64(zip)}}}}});
  const Json p = descargar(*jefa, {{"rviePorFechas", "202402"}});
  ASSERT_TRUE(p.is_object()) << p;
  EXPECT_EQ(p["documentos"].size(), 1u);
  EXPECT_EQ(consulta(base + "/rvie/propuesta/web/propuesta/202402/exportapropuesta", *sunat),
            Json::parse(R"([["codTipoArchivo","0"],["fecDocumentoDesde","01/02/2024"],["fecDocumentoHasta","29/02/2024"]])"));
}

TEST_F(Descargas, UnRegistroCuyo422QuitaElTicketDelFiltro) {
  const std::string ruta = base + "/rce/ajustesposteriores/web/ajustesposteriores/202403/solicitardescarga";
  auto sunat = con_credenciales(Json{
      {"GET " + ruta, {respuesta_json({{"numTicket", "55"}})}},
      {tickets, {respuesta_json({{"errors", {{{"cod", "1111"}}}}}, 422),
                 respuesta_json(terminado("55", "202403", {{"codEstadoProceso", "06"}}, 2))}},
      {archivos, {{{"cuerpo", "uno"}}, {{"cuerpo", "dos"}}}}});
  const Json partes = descargar(*jefa, {{"mes", "202403"}, {"libro", "RCE"}, {"moneda", "PEN"}, {"constancia", nullptr}});
  ASSERT_TRUE(partes.is_array()) << partes;
  EXPECT_EQ(partes, Json::parse(R"([{"nombre":"LE0.zip","contenido":"dW5v","ticket":"55"},)"
                                R"({"nombre":"LE1.zip","contenido":"ZG9z","ticket":"55"}])"));
  EXPECT_EQ(consulta(ruta, *sunat), Json::parse(R"([["codTipoArchivo","0"],["codMoneda","PEN"],["codProceso","70"],)"
                                                R"(["codOrigen","2"],["lisPeriodos","202403"]])"));
  std::vector<Json> consultas;
  for (const auto& l : sunat->registro())
    if ("GET " + l["ruta"].get<std::string>() == tickets) consultas.push_back(l["consulta"]);
  ASSERT_EQ(consultas.size(), 2u);
  EXPECT_EQ(consultas[0].dump().find("numTicket") != std::string::npos, true);
  EXPECT_EQ(consultas[1].dump().find("numTicket"), std::string::npos);
}

TEST_F(Descargas, LaConstanciaComoPdfOComoArchivoPdf) {
  const std::string nombre = "LE2010007097020240300080400021112" "0.pdf";
  const std::string ruta = "GET " + base + "/rvierce/gestionlibro/web/registroslibros/constancia/constanciarecepcion";
  auto sunat = con_credenciales(
      Json{{ruta, {{{"cuerpo", "%PDF-1.4 x"}}, respuesta_json({{"archivoPdf", {37, 80, 68, 70}}}),
                   respuesta_json({{"archivoPdf", {1, 256}}})}}});
  const Json pedido = {{"mes", "202403"}, {"libro", "RCE"}, {"moneda", "PEN"}, {"constancia", nombre}};
  EXPECT_EQ(descargar(*jefa, pedido), Json::parse(R"([{"nombre":")" + nombre + R"(","contenido":")" +
                                                  comun::a_base64("%PDF-1.4 x") + R"(","ticket":""}])"));
  EXPECT_EQ(descargar(*jefa, pedido)[0]["contenido"], "JVBERg==");
  EXPECT_EQ(descargar(*jefa, pedido), "Respuesta PDF inválida");
  EXPECT_EQ(consulta(ruta.substr(4), *sunat), Json::parse(R"([["nomConstanciaRecepcion",")" + nombre + R"("]])"));
  // The name is checked before anything is asked of SUNAT.
  Json mal = pedido;
  mal["constancia"] = "constancia.pdf";
  const auto antes = sunat->registro().size();
  EXPECT_EQ(descargar(*jefa, mal).get<std::string>().substr(0, 30), "Comprueba empresa, mes y libro");
  EXPECT_EQ(sunat->registro().size(), antes);
}

TEST_F(Descargas, LasCasillasPorElCeroYComoZip) {
  const std::string zip = zip_de({{"c.txt", "x"}});
  auto sunat = con_credenciales(Json{
      {"GET " + base + "/rvierce/casillas/e/casillaspropuestas/202401/reporte/2/txt",
       {respuesta_json({{"cod", "1006"}}, 422)}},
      {"GET " + base + "/rvierce/casillas/e/casillaspropuestas/202401/reporte/2/0",
       {{{"cuerpo64", comun::a_base64(zip)}}, {{"cuerpo", "<html>error</html>"}}}}});
  EXPECT_EQ(descargar(*rosa, {{"casillas", "202401"}}),
            Json::parse(R"([{"nombre":"Casillas_202401.zip","contenido":")" + comun::a_base64(zip) + R"(","ticket":""}])"));
  EXPECT_EQ(descargar(*rosa, {{"casillas", "202401"}}), "Reporte de casillas no reconocido");
}

TEST_F(Descargas, UnaAsistenteDesasignadaMientrasSeAtiendeNoRecibeLosDatos) {
  auto sunat = con_credenciales(Json{{"GET " + base + "/rvierce/casillas/e/casillaspropuestas/202401/reporte/2/txt",
                                      {{{"cuerpo", "casillas"}, {"demora", 400}}}}});
  auto esperar_sunat = [&](std::size_t n) {
    while (sunat->registro().size() < n) std::this_thread::sleep_for(10ms);
  };
  // The server checks again once SUNAT has answered, and drops the data.
  auto directo = encolar(rosa_id, ruc_sire, "descargar", {{"casillas", "202401"}});
  esperar_sunat(2);
  asignar(rosa_id, {});
  EXPECT_EQ(respuesta(*directo), std::unexpected(std::string("Sin permiso para esta operación de SUNAT")));
  // Through the queue the requester's own poll finds the company no longer visible.
  asignar(rosa_id, {ruc_sire});
  std::optional<Json> r;
  std::thread pedido([&] { r = descargar(*rosa, {{"casillas", "202401"}}); });
  esperar_sunat(4);
  asignar(rosa_id, {});
  pedido.join();
  EXPECT_EQ(*r, "Sin acceso a esta empresa");
}

TEST_F(Descargas, LaValidezDeUnDocumentoGuardadoDelPeriodo) {
  const std::string contribuyente = "/v1/contribuyente/contribuyentes/20100070970/validarcomprobante";
  auto sunat = con_credenciales(Json{
      {"POST /v1/clientesextranet/cliente-1/oauth2/token/", {respuesta_json({{"access_token", "cli-1"}})}},
      {"POST " + contribuyente, {respuesta_json({{"success", true}, {"data", {{"estadoCp", 1}}}})}}});
  auto c = superusuario();
  exigir(c.ejecutar("INSERT INTO public.periodos (ruc, ejercicio, mes) VALUES ($1, 2024, 3) ON CONFLICT DO NOTHING", ruc_sire));
  auto insertar = [&](const Json& datos, const std::string& origen) {
    return std::string(exigir(c.ejecutar("INSERT INTO public.documentos_tributarios (ruc, ejercicio, mes, datos, origen, usuario) "
                                         "VALUES ($1, 2024, 3, $2::jsonb, $3, $4::uuid) RETURNING id::text",
                                         ruc_sire, Json(datos).dump(), origen, id_de("jefa")))
                           .texto(0, 0));
  };
  Json compra = {{"libro", "RCE"},        {"rucTercero", "20555555551"}, {"tipoDocumento", "01"}, {"serieDocumento", "F001"},
                 {"referencia", "123"},   {"fechaDocumento", "2024-03-05"}, {"total", "-118.5"},  {"moneda", "PEN"}};
  const std::string propio = insertar(compra, "Manual");
  compra["referencia"] = "124";
  compra["moneda"] = "USD";
  const std::string en_dolares = insertar(compra, "SIRE");
  EXPECT_EQ(descargar(*rosa, {{"cpe", propio}, {"anio", 2024}, {"mes", 3}}), "1");
  EXPECT_EQ(consulta(contribuyente, *sunat), Json::array());
  for (const auto& l : sunat->registro())
    if (l["ruta"] == contribuyente) {
      EXPECT_EQ(l["cabeceras"]["authorization"], "Bearer cli-1");
      EXPECT_EQ(Json::parse(l["cuerpo"].get<std::string>()),
                Json::parse(R"({"numRuc":"20555555551","codComp":"01","numeroSerie":"F001","numero":"123",)"
                            R"("fechaEmision":"05/03/2024","monto":"118.5"})"));
    }
  const std::string sin_documento = "Se requiere el documento del período y su importe original en moneda de emisión";
  EXPECT_EQ(descargar(*rosa, {{"cpe", en_dolares}, {"anio", 2024}, {"mes", 3}}), sin_documento);
  EXPECT_EQ(descargar(*rosa, {{"cpe", propio}, {"anio", "2024"}, {"mes", 3}}), sin_documento);
  EXPECT_EQ(descargar(*rosa, {{"cpe", propio}, {"anio", 2024}, {"mes", 4}}), sin_documento);
}

TEST_F(Descargas, CargasInvalidasYFaltasAntesDeSunat) {
  EXPECT_EQ(descargar(*rosa, {{"casillas", "202413"}}), "Configura primero las credenciales de SUNAT de esta empresa");
  auto sunat = con_credenciales(Json::object());
  struct Caso {
    Json carga;
    std::string mensaje;
  } casos[] = {
      {{"202403"}, "Solicitud SIRE inválida"},
      {"202403", "Solicitud SIRE inválida"},
      {{"20241", "RCE"}, "Período inválido"},
      {{"202403", "rce"}, "Solicitud SIRE inválida"},
      {{{"rviePorFechas", 202403}}, "Período inválido"},
      {{{"cpe", 5}}, "Consulta de registro inválida"},
      {{{"cpe", "no-es-uuid"}}, "Documento inválido"},
      {{{"casillas", "202413"}}, "Período inválido"},
      {{{"mes", "2024-03"}, {"libro", "RCE"}, {"moneda", "PEN"}}, "Revisa el período y moneda contable"},
      {{{"mes", 202403}, {"libro", "RCE"}, {"moneda", "PEN"}}, "Consulta de registro inválida"},
  };
  for (const auto& c : casos) EXPECT_EQ(descargar(*rosa, c.carga), c.mensaje) << c.carga;
  EXPECT_EQ(sunat->registro().size(), 0u);
  // The other company is not assigned to the assistant.
  auto r = pedir(*rosa, ruc_otra, "descargar", Json::array({"202403", "RCE"}));
  EXPECT_EQ(r, std::unexpected(std::string("Sin acceso a esta empresa")));
}

}  // namespace
}  // namespace zulk::pruebas
