// The preliminary register through its commands (`panel_sire`, `editar_preliminar`,
// `archivo_propuesta`, `revisar_redondeos`) and its functions, on the real database.
#include <gtest/gtest.h>

#include "comandos/limites.hpp"
#include "comun/base64.hpp"
#include "documentos/entorno_documentos.hpp"
#include "sire/filas.hpp"

namespace zulk::pruebas {
namespace {

const std::string cambio_otro_puesto = "El preliminar cambió en otro puesto. Actualiza antes de guardar";
const std::string mes_cerrado = "El período 3/2024 está cerrado en Control SIRE. Un administrador o jefe debe reabrirlo.";
const std::string sin_fila = "(no row)";

class Preliminar : public PruebaDocumentos {
 protected:
  static Json periodo(int mes = 3) { return {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}}; }

  Json panel(Equipo& e, bool solo_lectura = false, const std::string& libro = "RCE", int mes = 3) {
    Json a = {{"periodo", periodo(mes)}, {"libro", libro}};
    if (solo_lectura) a["soloLectura"] = true;
    return e.ok("panel_sire", a);
  }
  std::string version(const std::string& libro = "RCE") { return panel(admin(), false, libro)["version"]; }

  Contestacion editar(Equipo& e, const std::string& version, const std::string& llave, const Json& cambio,
                      int mes = 3) {
    return e.llamar("editar_preliminar", {{"periodo", periodo(mes)}, {"libro", "RCE"}, {"version", version},
                                          {"llave", llave}, {"cambio", cambio}});
  }
  Contestacion subir(const std::string& anterior, const std::string& contenido, const std::string& libro = "RCE") {
    return admin().llamar("archivo_propuesta",
                          {{"periodo", periodo()}, {"libro", libro}, {"anterior", anterior}, {"contenido", contenido}});
  }
  // A purchase row of this company's March, with the fields a test changes.
  static std::string fila(std::map<int, std::string> cambios = {}) {
    cambios.emplace(0, ruc);
    return compra(cambios);
  }
  // sire_foto called as the operator's own role.
  std::expected<db::Resultado, std::string> foto(const Json& contenido, const std::string& anterior,
                                                 const std::string& fuente = "Archivo") {
    return como(admin(), "SELECT public.sire_foto($1,2024,3,'RCE',$2,$3,$4::uuid)", std::string(ruc), fuente,
                db::Param::jsonb(contenido.dump()), anterior);
  }
  // A document object as the readers write it, with the fields a test changes.
  static Json documento(const std::string& numero, std::map<int, std::string> cambios = {}) {
    cambios.emplace(0, ruc);
    cambios.emplace(9, numero);
    Json campos = Json::array();
    std::string fila = compra(cambios);
    for (std::size_t p; (p = fila.find('|')) != std::string::npos; fila.erase(0, p + 1)) campos.push_back(fila.substr(0, p));
    campos.push_back(fila);
    return {{"tipoDocumento", "01"},     {"serieDocumento", campos[7]}, {"referencia", campos[9]},
            {"rucTercero", campos[12]},  {"razonSocial", campos[13]},   {"fechaDocumento", "2024-03-15"},
            {"moneda", "PEN"},           {"base", "100.00"},             {"igv", "18.00"},
            {"total", "118.00"},         {"camposRce", campos}};
  }
  static Json contenido(std::size_t documentos, std::size_t observaciones) {
    Json d = Json::array(), o = Json::array();
    for (std::size_t i = 0; i < documentos; ++i) d.push_back(documento(std::to_string(i + 1)));
    for (std::size_t i = 0; i < observaciones; ++i) o.push_back("Fila 1 · F001-1 · fecha inválida");
    return {{"documentos", d}, {"observaciones", o}, {"rangos", Json::array()}};
  }
  std::string filas_guardadas() { return uno("SELECT count(*) FROM public.sire_preliminares"); }

  static std::vector<std::string> ids_locales(const Json& p) {
    std::vector<std::string> ids;
    for (const auto& d : p["locales"]) ids.push_back(d["id"]);
    return ids;
  }

  static const Json& local(const Json& p, const std::string& id) {
    for (const auto& d : p["locales"])
      if (d["id"] == id) return d;
    static const Json nada;
    return nada;
  }
};

TEST_F(Preliminar, LaLecturaNoEscribeYElPanelCreaLaFila) {
  const Json leido = panel(admin(), true);
  EXPECT_TRUE(leido["version"].is_null());
  EXPECT_TRUE(leido["propuesta"].is_null());
  EXPECT_TRUE(leido["origen"].is_null());
  EXPECT_EQ(leido["cambios"], Json::object());
  EXPECT_EQ(leido["locales"], Json::array());
  EXPECT_EQ(leido["cerrado"], false);
  EXPECT_TRUE(leido["sinMovimientoDefinitivo"].is_null());
  EXPECT_EQ(leido["periodo"], "202403");
  EXPECT_EQ(leido["empresa"], "Empresa 20100000001");
  EXPECT_EQ(leido["moneda"], "PEN");
  EXPECT_EQ(filas_guardadas(), "0");

  const Json creado = panel(admin());
  ASSERT_TRUE(creado["version"].is_string());
  EXPECT_EQ(filas_guardadas(), "1");
  EXPECT_EQ(panel(admin(), true)["version"], creado["version"]);
  EXPECT_EQ(panel(admin())["version"], creado["version"]) << "a second reading creates nothing";
  EXPECT_NE(panel(admin(), false, "RVIE")["version"], creado["version"]);

  // The firma is the MD5 of the jsonb text of [version, company name, currency, locales].
  EXPECT_EQ(uno("SELECT md5(jsonb_build_array(p->'version', p->'empresa', p->'moneda', p->'locales')::text) "
                "FROM (SELECT $1::jsonb AS p) x",
                creado.dump()),
            creado["firma"]);

  struct Caso {
    Json periodo;
    bool solo_lectura;
    std::string mensaje;
  } casos[] = {
      {{{"ruc", ruc}, {"ejercicio", 2030}, {"mes", 1}}, true, "Selecciona un registro y un período abierto"},
      {{{"ruc", ruc}, {"ejercicio", 2030}, {"mes", 1}}, false, "Selecciona un registro y un período abierto"},
      {{{"ruc", "20999999999"}, {"ejercicio", 2024}, {"mes", 3}}, false, "Sin acceso a esta empresa"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(mensaje(admin(), "panel_sire", {{"periodo", c.periodo}, {"libro", "RCE"}, {"soloLectura", c.solo_lectura}}),
              c.mensaje);
}

TEST_F(Preliminar, UnArchivoSubidoSeGuardaConSuOrigen) {
  const std::string v0 = version();
  const std::string txt = fila() + "\r\n\r\n" + fila({{9, "124"}, {4, "31/02/2024"}}) + "\n";
  auto hecho = subir(v0, comun::a_base64(txt));
  ASSERT_TRUE(hecho.ok) << hecho.valor;
  EXPECT_EQ(hecho.valor, "null");
  const Json p = panel(admin());
  EXPECT_NE(p["version"], v0);
  EXPECT_EQ(p["origen"], "Archivo");
  EXPECT_TRUE(p["sincronizado"].is_string());
  ASSERT_EQ(p["propuesta"]["documentos"].size(), 1u);
  EXPECT_EQ(p["propuesta"]["documentos"][0]["referencia"], "123");
  EXPECT_EQ(p["propuesta"]["observaciones"], Json::array({"Fila 3 · F001-124 · fecha inválida"}));
  EXPECT_EQ(p["propuesta"]["rangos"], Json::array()) << "a stored proposal keeps all three keys";

  // A stale version reads nothing: the unreadable file is never looked at.
  const std::string actualiza = "Actualiza la revisión antes de cargar la propuesta";
  EXPECT_EQ(Json::parse(subir(v0, "QQ=").valor), actualiza);
  const std::string otro_mes = admin().ok("panel_sire", {{"periodo", periodo(2)}, {"libro", "RCE"}})["version"];
  EXPECT_EQ(Json::parse(subir(otro_mes, "QQ=").valor), actualiza);
  // A refused file keeps nothing.
  EXPECT_EQ(Json::parse(subir(p["version"], "QQ=").valor), "Archivo ilegible");
  EXPECT_EQ(Json::parse(subir(p["version"], comun::a_base64(fila({{0, "20999999999"}}))).valor),
            "La fila 1 no corresponde al RUC y período seleccionados");
  EXPECT_EQ(panel(admin())["version"], p["version"]);
  // Another register's file.
  EXPECT_EQ(Json::parse(subir(version("RVIE"), comun::a_base64(fila()), "RVIE").valor),
            "La fila 1 corresponde a otro registro. Revisa si seleccionaste compras o ventas.");
}

TEST_F(Preliminar, ElArchivoMasGrandeCabeEnElCuerpoDeLaLlamada) {
  const std::string v = version();
  // 33,554,432 characters reach the reader (a line of 24 MiB of zero bytes, refused as a line);
  // one more is refused by the reader's own limit.
  const std::string contenido(33'554'432, 'A');
  const Json argumentos = {{"periodo", periodo()}, {"libro", "RCE"}, {"anterior", v}, {"contenido", contenido}};
  EXPECT_LT(argumentos.dump().size(), comandos::limite_de_cuerpo("archivo_propuesta"));
  EXPECT_EQ(mensaje(admin(), "archivo_propuesta", argumentos), "Línea de SIRE no válida");
  EXPECT_EQ(Json::parse(subir(v, contenido + "A").valor), "La propuesta supera 24 MB");
}

TEST_F(Preliminar, LaFotoRevisaLaPropuestaComoLosLectores) {
  const std::string v0 = version();
  const std::string no_corresponde = "La propuesta no corresponde a la empresa, período o registro";
  Json sin_identidad = documento("1");
  sin_identidad["rucTercero"] = "";
  struct Caso {
    std::string nombre;
    Json contenido;
    std::string fuente;
    std::string mensaje;
  } casos[] = {
      {"otro origen", contenido(1, 0), "Manual", "Propuesta inválida"},
      {"sin observaciones", {{"documentos", Json::array()}}, "SUNAT", "Propuesta inválida"},
      {"documentos que no son una lista", {{"documentos", Json::object()}, {"observaciones", Json::array()}}, "SUNAT",
       "Propuesta inválida"},
      {"30.000 documentos y 20.001 observaciones", contenido(30'000, 20'001), "SUNAT", "Propuesta inválida"},
      {"otra empresa en la posición 0", {{"documentos", {documento("1", {{0, "20999999999"}})}}, {"observaciones", Json::array()}},
       "SUNAT", no_corresponde},
      {"otro mes en la posición 2", {{"documentos", {documento("1", {{2, "202402"}})}}, {"observaciones", Json::array()}},
       "SUNAT", no_corresponde},
      {"sin identidad", {{"documentos", {sin_identidad}}, {"observaciones", Json::array()}}, "SUNAT", no_corresponde},
      {"un documento que no es objeto", {{"documentos", {"x"}}, {"observaciones", Json::array()}}, "SUNAT", no_corresponde},
  };
  for (const auto& c : casos) {
    auto r = foto(c.contenido, v0, c.fuente);
    EXPECT_EQ(r ? "stored" : r.error(), c.mensaje) << c.nombre;
  }
  EXPECT_EQ(version(), v0) << "nothing was stored";

  // 50,000 rows together are stored; the second of two calls over the same version is refused.
  ASSERT_TRUE(foto(contenido(30'000, 20'000), v0, "SUNAT"));
  auto segunda = foto(contenido(1, 0), v0);
  EXPECT_EQ(segunda ? "stored" : segunda.error(), "Otro puesto cambió la revisión. Actualiza antes de volver a sincronizar");
  EXPECT_EQ(uno("SELECT origen || jsonb_array_length(propuesta->'documentos') FROM public.sire_preliminares"), "SUNAT30000");
}

// In a month closed in SIRE the proposal's own refusal comes first, then the lock's for the
// current version, and another version's refusal for an old one; nothing is stored.
TEST_F(Preliminar, EnUnMesCerradoLaFotoRechazaEnSuOrden) {
  const std::string v0 = version();
  exigir(superusuario().ejecutar("UPDATE public.periodos SET cerrado_sire = true WHERE ruc = $1 AND mes = 3", std::string(ruc)));
  const struct {
    const char* nombre;
    Json contenido;
    std::string anterior;
    std::string mensaje;
  } casos[] = {
      {"otra empresa", {{"documentos", {documento("1", {{0, "20999999999"}})}}, {"observaciones", Json::array()}}, v0,
       "La propuesta no corresponde a la empresa, período o registro"},
      {"la versión vigente", contenido(1, 0), v0,
       "El período 3/2024 está cerrado en Control SIRE. Un administrador o jefe debe reabrirlo."},
      {"otra versión", contenido(1, 0), "00000000-0000-0000-0000-000000000000",
       "Otro puesto cambió la revisión. Actualiza antes de volver a sincronizar"},
  };
  for (const auto& c : casos) {
    auto r = foto(c.contenido, c.anterior);
    EXPECT_EQ(r ? "stored" : r.error(), c.mensaje) << c.nombre;
  }
  exigir(superusuario().ejecutar("UPDATE public.periodos SET cerrado_sire = false WHERE ruc = $1 AND mes = 3", std::string(ruc)));
  EXPECT_EQ(version(), v0);
  ASSERT_TRUE(foto(contenido(1, 0), v0));
  EXPECT_EQ(uno("SELECT cardinality(filas) || ' ' || (filas[1]).clave::text FROM public.sire_preliminares "
                "WHERE propuesta IS NOT NULL"),
            "1 {20555555551,01,F001,1}");
}

TEST_F(Preliminar, LasDecisionesSeGuardanUnaAUna) {
  const std::string desconocida = nuevo_id();
  EXPECT_EQ(Json::parse(editar(admin(), desconocida, "fila-1", {{"accion", "incluir"}}).valor), cambio_otro_puesto)
      << "a month whose row was never created";
  const std::string v0 = version();
  const Json omitir = {{"accion", "omitir"}, {"motivo", "Duplicada en SIRE"}};
  auto r1 = editar(admin(), v0, "fila-1", omitir);
  ASSERT_TRUE(r1.ok) << r1.valor;
  const std::string v1 = Json::parse(r1.valor);
  EXPECT_NE(v1, v0);
  const Json p = panel(admin());
  EXPECT_EQ(p["version"], v1);
  EXPECT_EQ(p["cambios"]["fila-1"]["accion"], "omitir");
  EXPECT_EQ(p["cambios"]["fila-1"]["motivo"], "Duplicada en SIRE");
  EXPECT_EQ(p["cambios"]["fila-1"]["autor"], "Administrador");
  EXPECT_TRUE(p["cambios"]["fila-1"]["fecha"].is_string());

  const std::string revisa = "Revisa los datos y el motivo de la decisión";
  struct Caso {
    std::string llave;
    Json cambio;
  } malos[] = {
      {"", {{"accion", "incluir"}}},
      {std::string(151, 'k'), {{"accion", "incluir"}}},
      {"fila-2", Json::array({1})},
      {"fila-2", {{"motivo", "x"}}},
      {"fila-2", {{"accion", "borrar"}}},
      {"fila-2", {{"accion", "omitir"}, {"motivo", "   "}}},
      {"fila-2", {{"accion", "omitir"}}},
      {"fila-2", {{"accion", "incluir"}, {"datos", std::string(65'536, 'x')}}},
  };
  for (const auto& c : malos) EXPECT_EQ(Json::parse(editar(admin(), v1, c.llave, c.cambio).valor), revisa) << c.cambio.dump().substr(0, 60);
  EXPECT_EQ(Json::parse(editar(admin(), v0, "fila-2", {{"accion", "incluir"}}).valor), cambio_otro_puesto);

  // Removing a decision that does not exist still gives a new version; removing one takes it out.
  const std::string v2 = Json::parse(editar(admin(), v1, "ninguna", nullptr).valor);
  EXPECT_NE(v2, v1);
  const std::string v3 = Json::parse(editar(admin(), v2, "fila-1", nullptr).valor);
  EXPECT_EQ(panel(admin())["cambios"], Json::object());
  // Decisions survive a new proposal.
  const std::string v4 = Json::parse(editar(admin(), v3, "fila-9", {{"accion", "incluir"}}).valor);
  ASSERT_TRUE(subir(v4, comun::a_base64(fila())).ok);
  EXPECT_TRUE(panel(admin())["cambios"].contains("fila-9"));
}

TEST_F(Preliminar, UnMesCerradoRechazaLasEscriturasPeroSeLee) {
  const std::string v = version();
  cerrar_sire(3);
  EXPECT_EQ(Json::parse(editar(admin(), v, "fila-1", {{"accion", "incluir"}}).valor), mes_cerrado);
  EXPECT_EQ(Json::parse(subir(v, comun::a_base64(fila())).valor), mes_cerrado);
  EXPECT_EQ(panel(admin())["version"], v);
  EXPECT_EQ(panel(admin())["cerrado"], true);
  // The month-lock trigger refuses even the superuser's deletion.
  auto c = superusuario();
  auto borrado = c.ejecutar("DELETE FROM public.sire_preliminares");
  ASSERT_FALSE(borrado);
  EXPECT_EQ(db::mensaje_de_error(borrado.error()), mes_cerrado);
  cerrar_sire(3, false);
  EXPECT_TRUE(editar(admin(), v, "fila-1", {{"accion", "incluir"}}).ok);
}


TEST_F(Preliminar, ElPanelReuneLosDocumentosQueLaComparacionNecesita) {
  // Of the month; of another month booked by a voucher of this one; of any month with the
  // identity of a proposal row; and neither.
  const Json marzo = factura("F001", "1"), febrero = factura("F002", "1", "118.00", "2024-02-10");
  const std::string id_marzo = guardar("Manual", marzo), id_febrero = guardar("Manual", febrero, Libro::RCE, 2);
  Json propuesto = factura("F003", "7", "118.00", "2024-01-05", "20555555551");
  const std::string id_propuesto = guardar("Manual", propuesto, Libro::RCE, 1);
  guardar("Manual", factura("F004", "1", "118.00", "2024-02-11"), Libro::RCE, 2);
  const std::string id_venta = guardar("SIRE", factura("B001", "1"), Libro::RVIE);
  const Json asiento_marzo = asiento(marzo);
  numero(asiento_marzo);
  numero(asiento(febrero));

  const std::string v = version();
  Json p = panel(admin());
  std::vector<std::string> esperados = {id_marzo, id_febrero};
  std::sort(esperados.begin(), esperados.end());
  EXPECT_EQ(ids_locales(p), esperados);
  ASSERT_TRUE(subir(v, comun::a_base64(fila({{7, "F003"}, {9, "7"}, {4, "05/01/2024"}}))).ok);
  p = panel(admin());
  esperados.push_back(id_propuesto);
  std::sort(esperados.begin(), esperados.end());
  EXPECT_EQ(ids_locales(p), esperados);
  EXPECT_EQ(ids_locales(panel(admin(), false, "RVIE")), std::vector<std::string>{id_venta});

  const Json& d = local(p, id_marzo);
  EXPECT_EQ(d["origen"], "Manual");
  EXPECT_EQ(d["periodo"], "202403");
  EXPECT_EQ(d["serieDocumento"], "F001");
  EXPECT_EQ(d["especial"], Json::object());
  ASSERT_EQ(d["asientos"].size(), 1u);
  const Json& a = d["asientos"][0];
  EXPECT_EQ(a["id"], asiento_marzo["id"]);
  EXPECT_EQ(a["revision"], 1);
  EXPECT_EQ(a["fecha"], "2024-03-15");
  EXPECT_EQ(a["numero"], 1);
  EXPECT_EQ(a["subdiario"], "11");
  EXPECT_EQ(a["moneda"], "PEN");
  EXPECT_EQ(a["multiple"], false);
  EXPECT_TRUE(a["redondeo"].is_null());
  EXPECT_TRUE(a["tipoCambio"].is_null());
  EXPECT_EQ(a["partidas"], Json::parse(R"([["6011","118.00","0.00"],["4212","0.00","118.00"]])"));
  EXPECT_EQ(local(p, id_febrero)["periodo"], "202402");
  EXPECT_EQ(local(p, id_propuesto)["asientos"], Json::array());
}

TEST_F(Preliminar, LaFirmaCambiaConLoQueLaComparacionLee) {
  const Json doc = factura("F001", "1");
  guardar("Manual", doc);
  Json voucher = asiento(doc);
  numero(voucher);
  std::string firma = panel(admin())["firma"];
  EXPECT_EQ(panel(admin())["firma"], firma) << "nothing changed";
  auto cambia = [&](const std::string& que) {
    const std::string nueva = panel(admin())["firma"];
    EXPECT_NE(nueva, firma) << que;
    firma = nueva;
  };
  voucher["revisionAnterior"] = 1;
  voucher["glosa"] = "Compra corregida";
  numero(voucher);
  cambia("a linked voucher edited");
  guardar("Manual", factura("F001", "2"));
  cambia("a document added to the month");
  exigir(superusuario().ejecutar("UPDATE public.empresas SET razon_social = 'Otra SAC' WHERE ruc = $1", std::string(ruc)));
  cambia("the company's name");
  exigir(superusuario().ejecutar("UPDATE public.empresas SET moneda = 'USD' WHERE ruc = $1", std::string(ruc)));
  cambia("the company's currency");
}

TEST_F(Preliminar, ElRedondeoDeUnLoteSoloValeMientrasTodoCoincide) {
  const auto r = con_redondeo("1");
  auto redondeo = [&] { return local(panel(admin()), r.documento)["asientos"].at(0)["redondeo"]; };
  const Json visto = redondeo();
  EXPECT_EQ(visto["ajustada"], "100.01");
  EXPECT_EQ(visto["original"], "100.00");
  EXPECT_EQ(visto["cuenta"], "6011");
  EXPECT_EQ(visto["autor"], "Administrador");

  exigir(superusuario().ejecutar("UPDATE public.lotes_asientos SET revertido = now() WHERE id = $1::uuid", r.lote));
  EXPECT_TRUE(redondeo().is_null()) << "a reverted batch";
  exigir(superusuario().ejecutar("UPDATE public.lotes_asientos SET revertido = NULL WHERE id = $1::uuid", r.lote));
  EXPECT_EQ(redondeo(), visto);

  // An edited voucher (revision 2) no longer shows it.
  const std::string voucher = uno("SELECT comprobante::text FROM public.documentos_asientos WHERE documento = $1::uuid",
                                  r.documento);
  Json edicion = Json::parse(uno("SELECT solicitud::text FROM public.comprobantes WHERE id = $1::uuid", voucher));
  edicion["revisionAnterior"] = 1;
  edicion["glosa"] = "Compra corregida";
  numero(edicion);
  EXPECT_TRUE(redondeo().is_null()) << "an edited voucher";
}

TEST_F(Preliminar, LosRedondeosRevisadosSeGuardanTodosONinguno) {
  auto revisar = [&](const std::string& firma, const Json& decisiones, int mes = 3) {
    return admin().llamar("revisar_redondeos",
                          {{"periodo", periodo(mes)}, {"libro", "RCE"}, {"firma", firma}, {"decisiones", decisiones}});
  };
  const Json bueno = {{"accion", "incluir"}, {"conservarBaseFiscal", true}, {"datos", {{"base", "100.00"}}},
                      {"motivo", "Redondeo de SIRE"}};
  // Too many or none: refused before any database call (the month's row is never made).
  Json muchas = Json::array();
  for (int i = 0; i < 1001; ++i) muchas.push_back({{"llave", "f" + std::to_string(i)}, {"cambio", bueno}});
  EXPECT_EQ(Json::parse(revisar("x", muchas, 2).valor), "Selecciona entre 1 y 1000 redondeos");
  EXPECT_EQ(Json::parse(revisar("x", Json::array(), 2).valor), "Selecciona entre 1 y 1000 redondeos");
  EXPECT_EQ(filas_guardadas(), "0");

  const Json antes = panel(admin());
  const std::string firma = antes["firma"];
  auto con = [&](Json cambio, const std::string& llave = "f2") { return Json{{"llave", llave}, {"cambio", cambio}}; };
  Json sin_conservar = bueno, sin_datos = bueno, sin_motivo = bueno, omitir = bueno;
  sin_conservar["conservarBaseFiscal"] = "true";
  sin_datos.erase("datos");
  sin_motivo["motivo"] = " ";
  omitir["accion"] = "omitir";
  const std::string revisa = "Revisa las decisiones de redondeo";
  struct Caso {
    std::string nombre;
    Json decisiones;
    std::string mensaje;
  } casos[] = {
      {"llave repetida", Json::array({con(bueno, "f1"), con(bueno, "f1")}), revisa},
      {"sin llave de texto", Json::array({con(bueno, "f1"), {{"llave", 7}, {"cambio", bueno}}}), "Falta el comprobante"},
      {"no es un objeto", Json::array({"f1"}), "Falta el comprobante"},
      {"sin conservar la base", Json::array({con(bueno, "f1"), con(sin_conservar)}), revisa},
      {"sin datos", Json::array({con(sin_datos)}), revisa},
      {"sin motivo", Json::array({con(sin_motivo)}), revisa},
      {"una omisión", Json::array({con(omitir)}), revisa},
      {"firma vieja", Json::array({con(bueno)}), "Cambió el registro. Actualiza y revisa los redondeos."},
  };
  // A signature that differs in its first digit, whatever that digit is.
  const std::string vieja = (firma[0] == '0' ? "1" : "0") + firma.substr(1);
  for (const auto& c : casos)
    EXPECT_EQ(Json::parse(revisar(c.nombre == "firma vieja" ? vieja : firma, c.decisiones).valor), c.mensaje)
        << c.nombre;
  const Json despues = panel(admin());
  EXPECT_EQ(despues["version"], antes["version"]) << "none of them was stored";
  EXPECT_EQ(despues["cambios"], Json::object());

  auto hecho = revisar(firma, Json::array({con(bueno, "f1"), con(bueno, "f2")}));
  ASSERT_TRUE(hecho.ok) << hecho.valor;
  EXPECT_EQ(hecho.valor, "null");
  const Json guardado = panel(admin());
  EXPECT_NE(guardado["version"], antes["version"]);
  EXPECT_EQ(guardado["cambios"]["f2"]["conservarBaseFiscal"], true);
  EXPECT_EQ(guardado["cambios"]["f1"]["autor"], "Administrador");

  // Another computer posts a voucher of the month: the reviewed panel is stale.
  const std::string nueva = guardado["firma"];
  const Json doc = factura("F009", "1");
  guardar("Manual", doc);
  auto otro = estacion("admin", "");
  ASSERT_TRUE(contabilizar(*otro, asiento(doc)).ok);
  EXPECT_EQ(Json::parse(revisar(nueva, Json::array({con(bueno, "f3")})).valor), "Cambió el registro. Actualiza y revisa los redondeos.");
}

}  // namespace
}  // namespace zulk::pruebas
