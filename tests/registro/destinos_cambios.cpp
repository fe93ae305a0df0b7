// Destination lines added at posting for a table of account sheets, and foreign-currency
// posting with the company's exchange rates (`guardar_cambio`, `consultar_cambios`).
#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {
namespace {

using Destinos = PruebaRegistro;

// Gives account 6011 a different sheet in each case and posts a voucher that uses it. Where lines
// are due, the request is first refused without them and then accepted with them. The stored lines
// must then match what was sent.
TEST_F(Destinos, LineasDeDestinoSegunLaFicha) {
  struct Caso {
    const char* nombre;
    Json ficha;
    Json lineas;
    // What the request must carry, and what is then stored. In the 60/40 case, 60 % of 100.01 is
    // 60.006, rounded to 60.01, and the second share brings the accumulated total to 100.01 with
    // 40.00, so no cent is lost.
    Json destinos;
  } casos[] = {
      {"par heredado al 100 %", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}},
       {linea("6011", "100.00", "0.00"), linea("4212", "0.00", "100.00")},
       par(1, "6011", "901", "791", 10000, "100.00", true)},
      {"reparto 60/40 con redondeo acumulado",
       {{"clase", "V"},
        {"reparto", {{{"cargo", "901"}, {"abono", "791"}, {"puntos", 6000}, {"centro", ""}},
                     {{"cargo", "902"}, {"abono", "791"}, {"puntos", 4000}, {"centro", ""}}}}},
       {linea("6011", "100.01", "0.00"), linea("4212", "0.00", "100.01")},
       unir({par(1, "6011", "901", "791", 6000, "60.01", true), par(1, "6011", "902", "791", 4000, "40.00", true)})},
      {"origen en el haber invierte los lados", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}},
       {linea("4212", "50.00", "0.00"), linea("6011", "0.00", "50.00")},
       par(2, "6011", "901", "791", 10000, "50.00", false)},
      {"modo mensual no genera líneas", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}, {"modoDestino", "mensual"}},
       {linea("6011", "100.00", "0.00"), linea("4212", "0.00", "100.00")}, Json::array()},
      {"sin regla", {{"clase", "V"}}, {linea("6011", "100.00", "0.00"), linea("4212", "0.00", "100.00")},
       Json::array()},
  };
  for (const auto& c : casos) {
    hoja("6011", c.ficha);
    const std::string id = nuevo_id();
    Json datos = solicitud(id, "2024-03-10", claves["01"], c.lineas);
    if (!c.destinos.empty()) {
      // The refusal writes nothing, so the same id can be used for the posting that follows.
      EXPECT_EQ(rechazo(datos), "Los destinos no coinciden con el plan. Actualiza la vista previa") << c.nombre;
    }
    datos["destinos"] = c.destinos;
    ASSERT_GT(numero(datos), 0) << c.nombre;
    const Json d = detalle(id);
    ASSERT_EQ(d["lineas"].size(), 2 + c.destinos.size()) << c.nombre;
    for (std::size_t k = 0; k < c.destinos.size(); ++k) {
      // The voucher's own two lines come first, so generated line k is at position 2 + k.
      const Json& l = d["lineas"][2 + k];
      EXPECT_EQ(l["destinoAutomatico"], true) << c.nombre;
      EXPECT_EQ(l["cuenta"], c.destinos[k]["cuenta"]) << c.nombre;
      EXPECT_EQ(l["debe"], c.destinos[k]["debe"]) << c.nombre;
      EXPECT_EQ(l["haber"], c.destinos[k]["haber"]) << c.nombre;
      EXPECT_TRUE(l["debeOriginal"].is_null()) << c.nombre;
    }
  }
}

TEST_F(Destinos, EditarCambiandoDestinosPideConfirmacion) {
  hoja("6011", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}});
  const std::string id = nuevo_id();
  Json datos = solicitud(id, "2024-03-10", claves["01"], {linea("6011", "10.00", "0.00"), linea("4212", "0.00", "10.00")});
  datos["destinos"] = par(1, "6011", "901", "791", 10000, "10.00", true);
  EXPECT_EQ(numero(datos), 1);
  // Doubling the amount also changes the destination lines, from 10.00 to 20.00. That is what
  // calls for a confirmation, beyond the usual previous revision.
  Json edicion = solicitud(id, "2024-03-10", claves["01"], {linea("6011", "20.00", "0.00"), linea("4212", "0.00", "20.00")});
  edicion["revisionAnterior"] = 1;
  edicion["destinos"] = par(1, "6011", "901", "791", 10000, "20.00", true);
  EXPECT_EQ(rechazo(edicion), "Confirma la modificación de los destinos");
  // A voucher just posted does not have version 1 of its destinations, so this number counts as
  // out of date. It is removed before the accepted attempt, which only carries the confirmation.
  edicion["versionDestinos"] = 1;
  EXPECT_EQ(rechazo(edicion), "Los destinos cambiaron. Vuelve a abrir el asiento");
  edicion.erase("versionDestinos");
  edicion["aceptarDestinos"] = true;
  EXPECT_EQ(numero(edicion), 1);
  // 20.00 on 6011 plus 20.00 on 901. If the edit had left the earlier lines in place, the sum
  // would be 60.00.
  EXPECT_EQ(uno("SELECT sum(debe) FROM public.partidas"), "40.00");
}

TEST_F(Destinos, ConciliacionesProtegenSusComprobantes) {
  const Json lineas = {linea("6011", "10.00", "0.00"), linea("4212", "0.00", "10.00")};
  const std::string origen = nuevo_id(), traslado = nuevo_id(), protegido = nuevo_id();
  for (const auto& id : {origen, traslado, protegido}) numero(solicitud(id, "2024-03-10", claves["01"], lineas));
  auto c = superusuario();
  // Writes the link straight into the stored request of traslado, pointing at origen. The voucher
  // protected by it is origen, which itself carries no mark.
  exigir(c.ejecutar("UPDATE public.comprobantes SET solicitud = solicitud || jsonb_build_object('enlacesDestino', "
                    "jsonb_build_array(jsonb_build_object('origen', $2::text))) WHERE id = $1::uuid",
                    traslado, origen));
  // The protected voucher is from March but is listed in February's period, so the lookup cannot
  // stop at the voucher's own month.
  exigir(c.ejecutar("UPDATE public.periodos SET auditoria_destinos = jsonb_build_array(jsonb_build_object("
                    "'protegidos', jsonb_build_array($1::text))) WHERE ruc = $2 AND mes = 2",
                    protegido, std::string(ruc)));
  const std::string enlazado =
      "El asiento participa en una conciliación. Desvincula el amarre o revierte el consolidado en Conciliación mensual";
  const std::string historico =
      "El comprobante pertenece a una conciliación histórica. Revisa su constancia y los ajustes del período abierto";
  // Both vouchers are tried with an edit and with a deletion, and the two ways must give the same
  // reason.
  for (const auto& [id, texto] : {std::pair{origen, enlazado}, {protegido, historico}}) {
    Json edicion = solicitud(id, "2024-03-10", claves["01"], lineas, "Otra glosa");
    edicion["revisionAnterior"] = 1;
    EXPECT_EQ(rechazo(edicion), texto);
    EXPECT_EQ(mensaje(admin(), "eliminar_comprobante",
                      {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"id", id}, {"revision", 1}}),
              texto);
  }
  // A request whose tie was never computed by the server is refused.
  Json con_amarre = solicitud(nuevo_id(), "2024-03-10", claves["01"], lineas);
  con_amarre["amarre"] = {{"tipo", "completo"}, {"previsto", Json::array()}, {"lineas", {1, 2}}};
  EXPECT_EQ(rechazo(con_amarre), "Cambió el amarre o la regla. Actualiza y vuelve a revisar el destino");

  const Json diario = Json::parse(admin().ok("consulta_diario", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}}).get<std::string>());
  // Only the voucher named in the period's audit is marked; the linked one is not, though it
  // cannot be edited either.
  for (const auto& v : diario["comprobantes"]) EXPECT_EQ(v["auditado"], v["id"] == protegido) << v["id"];
}

// Adds a second company that keeps its books in dollars, so conversion can be tested in both
// directions: multiplying into soles and dividing into dollars. cambio() saves a day's rate for
// the first company, en_moneda() puts a request in another currency and importes() reads back the
// converted amounts.
class Cambios : public PruebaRegistro {
 protected:
  static constexpr const char* ruc_usd = "20100000002";
  void SetUp() override {
    PruebaRegistro::SetUp();
    if (HasFatalFailure()) return;
    empresa(ruc_usd, "USD");
    admin().ok("abrir_periodo", {{"ruc", ruc_usd}, {"ejercicio", 2024}, {"mes", 3}});
    // Journal keys belong to a company, so the key of journal 01 has to be looked up for this one;
    // those in claves would not do.
    for (const auto& s : admin().ok("listar_subdiarios", {{"empresa", ruc_usd}}))
      if (s["codigo"] == "01") diario_usd = s["clave"];
  }
  // A null revision stands for a day that has no rate yet; changing an existing one needs its
  // current revision. The answer is returned without checking, so tests can look at refusals too.
  Contestacion cambio(const std::string& fecha, const std::string& compra, const std::string& venta,
                      Json revision = nullptr) {
    return admin().llamar("guardar_cambio",
                          {{"ruc", ruc}, {"fecha", fecha}, {"compra", compra}, {"venta", venta}, {"revision", revision}});
  }
  // Works on its own copy, so a test can derive many requests from one base without altering it.
  // The rate stays as text, which lets malformed ones through to the server.
  static Json en_moneda(Json datos, const std::string& moneda, const std::string& tasa, const std::string& modalidad,
                        const std::string& fuente) {
    datos["monedaOperacion"] = moneda;
    datos["tipoCambio"] = tasa;
    datos["modalidadCambio"] = modalidad;
    datos["fuenteCambio"] = fuente;
    return datos;
  }
  // A quote as the server publishes it into the cache.
  void cotizacion_publicada(const std::string& fecha, const std::string& compra, const std::string& venta) {
    exigir(superusuario().ejecutar("INSERT INTO public.cotizaciones_sunat (fecha, compra, venta) "
                                   "VALUES ($1::date, $2::numeric, $3::numeric)",
                                   fecha, compra, venta));
  }
  // The test must first record the voucher's company in id_empresa: looking up an unknown id there
  // would insert an empty one and ask for the detail with it.
  std::vector<std::string> importes(const std::string& id) {
    std::vector<std::string> v;
    const Json d = detalle(id, id_empresa[id]);
    for (const auto& l : d["lineas"])
      v.push_back(l["debe"].get<std::string>() + "/" + l["haber"].get<std::string>());
    return v;
  }
  std::string diario_usd;
  std::map<std::string, std::string> id_empresa;
};

// Follows the amounts through both directions, then a line too small to convert, then an edit
// after the rate has changed.
TEST_F(Cambios, ConversionPorTotalesAcumulados) {
  ASSERT_TRUE(cambio("2024-03-15", "3.6", "3.7").ok);
  const std::string a = nuevo_id();
  id_empresa[a] = ruc;
  EXPECT_EQ(numero(en_moneda(solicitud(a, "2024-03-15", claves["01"],
                                       {linea("6011", "10.00", "0.00"), linea("6011", "10.00", "0.00"),
                                        linea("4212", "0.00", "20.00")}),
                             "USD", "3.7", "venta", "Manual")),
            1);
  EXPECT_EQ(importes(a), (std::vector<std::string>{"37.00/0.00", "37.00/0.00", "0.00/74.00"}));

  const std::string b = nuevo_id();
  id_empresa[b] = ruc_usd;
  EXPECT_EQ(numero(en_moneda(solicitud(b, "2024-03-15", diario_usd,
                                       {linea("6011", "1.00", "0.00"), linea("6011", "1.00", "0.00"),
                                        linea("6011", "1.00", "0.00"), linea("4212", "0.00", "3.00")}),
                             "PEN", "3", "pactado", "Manual"),
                   3, ruc_usd),
            1);
  // The rate is applied to the running total and each line gets the difference: 1, 2 and 3 soles
  // at 3 give 0.33, 0.67 and 1.00, so the lines are 0.33, 0.34 and 0.33. Converted one by one they
  // would add up to 0.99 against a credit of 1.00.
  EXPECT_EQ(importes(b), (std::vector<std::string>{"0.33/0.00", "0.34/0.00", "0.33/0.00", "0.00/1.00"}));

  // 0.01 divided by 3.5 is under half a cent and rounds to 0.00, and a line may not vanish that
  // way.
  EXPECT_EQ(rechazo(en_moneda(solicitud(nuevo_id(), "2024-03-15", diario_usd,
                                        {linea("6011", "0.01", "0.00"), linea("4212", "0.00", "0.01")}),
                              "PEN", "3.5", "pactado", "Manual"),
                    3, ruc_usd),
            "La partida 1 equivale a cero en moneda contable");

  // An edit that leaves the exchange fields alone keeps its rate after the day's rate changed.
  ASSERT_TRUE(cambio("2024-03-15", "3.6", "3.8", 1).ok);
  Json edicion = en_moneda(solicitud(a, "2024-03-15", claves["01"],
                                     {linea("6011", "10.00", "0.00"), linea("6011", "10.00", "0.00"),
                                      linea("4212", "0.00", "20.00")},
                                     "Glosa nueva"),
                           "USD", "3.7", "venta", "Manual");
  edicion["revisionAnterior"] = 1;
  EXPECT_EQ(numero(edicion), 1);
  // 20.00 at the old 3.7; with the new rate of 3.8 it would be 76.00.
  EXPECT_EQ(importes(a)[2], "0.00/74.00");
}

TEST_F(Cambios, RechazosDeLaTasa) {
  ASSERT_TRUE(cambio("2024-03-15", "3.6", "3.7").ok);
  // All but one of the cases share this id. That works because none of them is ever stored, which
  // the count at the end confirms.
  const Json base = solicitud(nuevo_id(), "2024-03-15", claves["01"],
                              {linea("6011", "10.00", "0.00"), linea("4212", "0.00", "10.00")});
  auto con = [&](Json d, const char* k, Json v) {
    d[k] = std::move(v);
    return d;
  };
  struct Caso {
    const char* nombre;
    // The last two cases carry a quote without any foreign currency, so the quote is checked even
    // when nothing is converted.
    Json datos;
    const char* mensaje;
  } casos[] = {
      {"sin tasa", con(base, "monedaOperacion", "USD"), "Selecciona el tipo de cambio y una tasa válida"},
      {"tasa con coma", en_moneda(base, "USD", "3,7", "venta", "Manual"), "Selecciona el tipo de cambio y una tasa válida"},
      {"modalidad desconocida", en_moneda(base, "USD", "3.7", "media", "Manual"),
       "Selecciona el tipo de cambio y una tasa válida"},
      {"tasa cero", en_moneda(base, "USD", "0.0", "pactado", "Manual"), "El tipo de cambio debe ser positivo"},
      {"venta distinta de la del día", en_moneda(base, "USD", "3.75", "venta", "Manual"),
       "La cotización del día cambió o falta. Actualiza el tipo de cambio"},
      {"fuente distinta", en_moneda(base, "USD", "3.7", "venta", "SUNAT"),
       "La cotización del día cambió o falta. Actualiza el tipo de cambio"},
      {"día sin cotización", con(con(en_moneda(base, "USD", "3.7", "venta", "Manual"), "fecha", "2024-03-16"), "id", nuevo_id()),
       "La cotización del día cambió o falta. Actualiza el tipo de cambio"},
      {"pactada con fuente SUNAT sin convertir", en_moneda(base, "PEN", "1", "pactado", "SUNAT"), "La tasa pactada es manual"},
      {"cotización de otro día",
       con(base, "cotizacionDia", {{"fecha", "2024-03-14"}, {"compra", "3.6"}, {"venta", "3.7"}, {"fuente", "Manual"}}),
       "Revisa la fecha y las tasas de la cotización"},
      {"cotización que cambió",
       con(base, "cotizacionDia", {{"fecha", "2024-03-15"}, {"compra", "3.6"}, {"venta", "3.71"}, {"fuente", "Manual"}}),
       "La cotización del día cambió. Actualízala antes de contabilizar"},
  };
  for (const auto& c : casos) EXPECT_EQ(rechazo(c.datos), c.mensaje) << c.nombre;
  EXPECT_EQ(uno("SELECT count(*) FROM public.comprobantes"), "0");
}

TEST_F(Cambios, CotizacionSunatDelDiaSeGuardaAlContabilizar) {
  // Only the published quote exists at this point; the company has no rate for the day until the
  // posting stores one.
  cotizacion_publicada("2024-03-20", "3.750", "3.756");
  Json datos = en_moneda(solicitud(nuevo_id(), "2024-03-20", claves["01"],
                                   {linea("6011", "10.00", "0.00"), linea("4212", "0.00", "10.00")}),
                         "USD", "3.756", "venta", "SUNAT");
  datos["cotizacionDia"] = {{"fecha", "2024-03-20"}, {"compra", "3.75"}, {"venta", "3.756"}, {"fuente", "SUNAT"}};
  EXPECT_EQ(numero(datos), 1);
  // The stored pair has six decimals and starts at revision 1. "3.75" in the request and the
  // published 3.750 are the same number.
  EXPECT_EQ(admin().ok("consultar_cambios", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}}),
            Json::parse(R"([{"fecha":"2024-03-20","compra":"3.750000","venta":"3.756000","fuente":"SUNAT","revision":1}])"));
  EXPECT_EQ(uno("SELECT sum(debe) FROM public.partidas"), "37.56");
}

TEST_F(Cambios, CotizacionSunatFalsaNoSeGuarda) {
  cotizacion_publicada("2024-03-20", "3.75", "3.756");
  const std::string cambio_dia = "La cotización del día cambió. Actualízala antes de contabilizar";
  struct Caso {
    const char *fecha, *compra, *venta;
  } forjadas[] = {{"2024-03-20", "3.75", "3.9"}, {"2024-03-20", "3.7", "3.756"}, {"2024-03-21", "3.75", "3.756"}};
  auto operador = estacion("ana", "asistente");
  // With access to the company granted, the refusals below can only be about the quote.
  admin().ok("asignar_empresa",
             {{"ruc", ruc}, {"id", uno("SELECT id::text FROM public.usuarios_sistema WHERE username = 'ana'")},
              {"permitir", true}});
  for (const auto& f : forjadas) {
    // The first way in is a direct call to the function under the operator's rights, without the
    // command in between.
    auto r = como(*operador, "SELECT public.guardar_cambio($1,$2::date,$3,$4,'SUNAT',NULL)", std::string(ruc),
                  std::string(f.fecha), std::string(f.compra), std::string(f.venta));
    EXPECT_EQ(r ? std::string("escrito") : r.error(), cambio_dia) << f.fecha << " " << f.venta;

    // The second way in is posting. The voucher's rate agrees with the quote it carries, so only
    // the comparison with the published pair can refuse it.
    Json datos = en_moneda(solicitud(nuevo_id(), f.fecha, claves["01"],
                                     {linea("6011", "10.00", "0.00"), linea("4212", "0.00", "10.00")}),
                           "USD", f.venta, "venta", "SUNAT");
    datos["cotizacionDia"] = {{"fecha", f.fecha}, {"compra", f.compra}, {"venta", f.venta}, {"fuente", "SUNAT"}};
    EXPECT_EQ(rechazo(datos), cambio_dia) << f.fecha << " " << f.venta;
  }
  EXPECT_EQ(uno("SELECT count(*) FROM public.tipos_cambio"), "0");
  EXPECT_EQ(uno("SELECT count(*) FROM public.comprobantes"), "0");
  // The cache's own pair, written with other digits, is the same number.
  EXPECT_EQ(uno("SELECT count(*) FROM public.cotizaciones_sunat"), "1");
  auto r = como(*operador, "SELECT public.guardar_cambio($1,'2024-03-20','3.750000','3.7560','SUNAT',NULL)::text",
                std::string(ruc));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->texto(0, 0), "true");
  // Operators read the published pair, never when it was fetched, and never write.
  EXPECT_TRUE(como(*operador, "SELECT fecha, compra, venta FROM public.cotizaciones_sunat"));
  // Reading is granted by column, so a query that names this one fails although the same table was
  // readable just above.
  EXPECT_FALSE(como(*operador, "SELECT consultado FROM public.cotizaciones_sunat"));
  EXPECT_FALSE(como(*operador, "INSERT INTO public.cotizaciones_sunat (fecha, compra, venta) VALUES ('2024-03-21', 1, 1)"));
}

TEST_F(Cambios, GuardarYConsultarCambios) {
  const std::string seis = "Indica compra y venta con hasta seis decimales";
  // Accepted are up to four digits before the point and one to six after it, as in "0003.100000".
  // "12345" has five digits, "3." none after the point and ".5" none before it. "0.000" is well
  // formed and fails only for not being positive.
  struct Caso {
    const char* compra;
    const char* mensaje;  // empty: accepted
  } casos[] = {{"3.7", ""},     {"3.723", ""},   {"0003.100000", ""}, {"3.", seis.c_str()},
               {".5", seis.c_str()}, {"12345", seis.c_str()}, {"3.1234567", seis.c_str()}, {"-3.7", seis.c_str()},
               {"3,7", seis.c_str()}, {"0.000", "El tipo de cambio debe ser positivo"}};
  int dia = 1;
  for (const auto& c : casos) {
    // Each case gets a day of its own, from 1 to 10 April, so the null revision is right every
    // time and only the format decides.
    const std::string fecha = "2024-04-" + std::string(dia < 10 ? "0" : "") + std::to_string(dia);
    ++dia;
    auto r = cambio(fecha, c.compra, "3.8");
    EXPECT_EQ(r.ok, std::string(c.mensaje).empty()) << c.compra << " " << r.valor;
    if (!r.ok) {
      EXPECT_EQ(Json::parse(r.valor), c.mensaje) << c.compra;
    }
  }
  const std::string revision = "La cotización cambió en otro puesto. Actualiza el historial antes de guardar";
  // The loop left this day at revision 1. Neither null nor 2 matches that; the save with 1 does,
  // and raises it to 2.
  EXPECT_EQ(Json::parse(cambio("2024-04-01", "3.6", "3.7").valor), revision);
  EXPECT_EQ(Json::parse(cambio("2024-04-01", "3.6", "3.7", 2).valor), revision);
  EXPECT_TRUE(cambio("2024-04-01", "3.6", "3.7", 1).ok);
  // An import leaves a live pair alone and replaces only a legacy placeholder.
  auto sunat = [&](const std::string& fecha) {
    return std::string(exigir(como(admin(), "SELECT public.guardar_cambio($1,$2::date,'3.5','3.6','SUNAT',NULL)::text",
                                   std::string(ruc), fecha))
                           .texto(0, 0));
  };
  // Nothing is published for this day, and still the answer is "false" and not a refusal: the pair
  // already there settles it first.
  EXPECT_EQ(sunat("2024-04-01"), "false");
  exigir(superusuario().ejecutar("INSERT INTO public.tipos_cambio VALUES ($1, '2024-04-20', 3.1, 3.2, 'BCRP', 1)",
                                 std::string(ruc)));
  cotizacion_publicada("2024-04-20", "3.5", "3.6");
  EXPECT_EQ(sunat("2024-04-20"), "true");
  const Json abril = admin().ok("consultar_cambios", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 4}});
  // The latest day comes first. The replaced placeholder moved from revision 1 to 2, like any
  // other change.
  EXPECT_EQ(abril.front(), Json::parse(R"({"fecha":"2024-04-20","compra":"3.500000","venta":"3.600000","fuente":"SUNAT","revision":2})"));
  EXPECT_EQ(abril.back(), Json::parse(R"({"fecha":"2024-04-01","compra":"3.600000","venta":"3.700000","fuente":"Manual","revision":2})"));
  EXPECT_EQ(admin().ok("consultar_cambios", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 5}}), Json::array());
  EXPECT_EQ(mensaje(admin(), "consultar_cambios", {{"ruc", "20999999999"}, {"ejercicio", 2024}, {"mes", 5}}),
            "Sin acceso a esta empresa");
}

TEST_F(Cambios, ImporteConvertido) {
  struct Caso {
    // Into PEN the amount is multiplied and into USD divided, then rounded to cents with halves
    // going up: 1.00 / 8 is 0.125 and gives 0.13, and 100 / 3.75 gives 26.67.
    const char *importe, *tasa, *destino, *resultado;
  } casos[] = {{"100", "3.75", "PEN", "375.00"}, {"100", "3.75", "USD", "26.67"}, {"1.00", "8", "USD", "0.13"},
               {"0.01", "3.75", "USD", "0.00"},  {"0.005", "1", "PEN", "0.01"}};
  for (const auto& c : casos)
    EXPECT_EQ(uno("SELECT public.importe_convertido($1::numeric, $2::numeric, $3)::text", std::string(c.importe),
                  std::string(c.tasa), std::string(c.destino)),
              c.resultado)
        << c.importe << " " << c.tasa << " " << c.destino;
  // Without a rate the result is null, not zero; the coalesce only makes that visible as text.
  EXPECT_EQ(uno("SELECT coalesce(public.importe_convertido(1, NULL, 'PEN')::text, 'nulo')"), "nulo");
}

}  // namespace
}  // namespace zulk::pruebas
