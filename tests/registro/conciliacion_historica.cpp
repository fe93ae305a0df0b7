// The historical reconciliation of months closed in SIRE through `conciliacion_mensual`
// ("historico", "previsualizarHistorico", "aprobarHistorico"): origins of January, closed,
// decided in March.
#include <algorithm>
#include <functional>

#include "comun/grabado.hpp"
#include "registro/entorno_conciliacion.hpp"

namespace zulk::pruebas {
namespace {

class Historica : public PruebaConciliacion {
 protected:
  Contestacion pedir(Equipo& e, Json peticion, int mes = 3, int anio = 2024) {
    return e.llamar("conciliacion_mensual", {{"ruc", ruc}, {"ejercicio", anio}, {"mes", mes}, {"peticion", peticion}});
  }
  Json vista(int mes = 3, int anio = 2024) {
    auto c = pedir(admin(), {{"accion", "historico"}}, mes, anio);
    EXPECT_TRUE(c.ok) << c.valor;
    return Json::parse(c.valor);
  }
  // The one group of the view (the tests have one origin).
  Json grupo(int mes = 3, int anio = 2024) {
    const Json v = vista(mes, anio);
    EXPECT_EQ(v["grupos"].size(), 1u) << v.dump();
    return v["grupos"].empty() ? Json() : v["grupos"][0];
  }
  // A decision on the view's only group, with the fields of the case added.
  Json decision(const std::string& clase, Json caso = Json::object(), int mes = 3, int anio = 2024) {
    const Json v = vista(mes, anio);
    caso["clave"] = v["grupos"].empty() ? "" : v["grupos"][0]["clave"];
    return {{"clase", clase}, {"dia", fecha(mes, 28).replace(0, 4, std::to_string(anio))}, {"casos", {caso}},
            {"firma", v["firma"]}};
  }
  Contestacion previa(Json d, int mes = 3, int anio = 2024) {
    d["accion"] = "previsualizarHistorico";
    return pedir(admin(), d, mes, anio);
  }
  Json propuesta(Json d, int mes = 3, int anio = 2024) {
    auto c = previa(std::move(d), mes, anio);
    EXPECT_TRUE(c.ok) << c.valor;
    return c.ok ? Json::parse(c.valor) : Json();
  }
  // The approval of `d` as previewed, with its confirmations.
  Contestacion aprobacion(Json d, Json extra = Json::object(), int mes = 3, int anio = 2024) {
    const Json p = propuesta(d, mes, anio);
    d["accion"] = "aprobarHistorico";
    d["revision"] = p["revision"];
    d["confirmar"] = true;
    d["motivo"] = "Revisión de auditoría";
    d.update(extra);
    return pedir(admin(), d, mes, anio);
  }
  Json aprobar(Json d, Json extra = Json::object(), int mes = 3, int anio = 2024) {
    auto c = aprobacion(std::move(d), std::move(extra), mes, anio);
    EXPECT_TRUE(c.ok) << c.valor;
    return c.ok ? Json::parse(c.valor) : Json();
  }
  std::string fallo(const Contestacion& c) {
    EXPECT_FALSE(c.ok) << c.valor;
    const Json v = Json::parse(c.valor);
    return v.is_string() ? v.get<std::string>() : v.dump();
  }

  // A transfer of `mes` linked by hand to the month's only row, before that month closes.
  std::string vinculado(int mes, const std::string& importe, int dia = 15) {
    const std::string t = traslado(mes, importe, dia);
    hacer({{"accion", "vincular"}, {"manual", t}, {"confirmarCruce", true},
           {"asignaciones", {{{"fila", 0}, {"traslado", 0}, {"importe", importe}}}}},
          mes);
    return t;
  }
  // A transfer entered beside covered origins: kept independent at posting, then made loose.
  std::string suelto(int mes, Json lineas) {
    Json datos = solicitud(nuevo_id(), fecha(mes, 15), claves["01"], std::move(lineas), "Traslado");
    datos["motivoIndependiente"] = "Se revisa después";
    EXPECT_GT(numero(datos, mes), 0);
    hacer({{"accion", "revisar"}, {"manual", datos["id"]}}, mes);
    return datos["id"];
  }
};

TEST_F(Historica, ReconocerUnaCoberturaCompleta) {
  regla("asiento");
  const std::string o = origen(1, "100.00", true);
  cerrar_sire(1);
  const Json g = grupo();
  EXPECT_EQ(g["origen"], o);
  EXPECT_EQ(g["importe"], "100.00");
  EXPECT_EQ(g["cubierto"], "100.00");
  EXPECT_TRUE(g["bloqueo"].is_null()) << g.dump();
  EXPECT_TRUE(g["revisado"].is_null());
  EXPECT_EQ(g["actual"].size(), 2u);
  EXPECT_EQ(g["actual"][0]["cuenta"], "901");
  EXPECT_EQ(g["actual"][0]["debe"], "100.00");

  const std::string antes = huella();
  const Json p = propuesta(decision("reconocer"));
  EXPECT_EQ(p["partidas"], Json::array());
  EXPECT_EQ(p["revision"].get<std::string>().size(), 32u);
  EXPECT_EQ(huella(), antes) << "the preview writes nothing";
  const Json cert = aprobar(decision("reconocer"));
  EXPECT_TRUE(cert["ajuste"].is_null());
  EXPECT_EQ(cert["accion"], "historico");
  EXPECT_EQ(cert["motivo"], "Revisión de auditoría");
  EXPECT_EQ(cert["protegidos"], Json::array({o}));
  EXPECT_EQ(uno("SELECT jsonb_array_length(auditoria_destinos) FROM public.periodos WHERE ruc = $1 AND ejercicio = 2024 "
                "AND mes = 3",
                std::string(ruc)),
            "1");
  EXPECT_EQ(uno("SELECT count(*) FROM public.comprobantes"), "1");
  EXPECT_EQ(grupo()["revisado"], "2024-03-28");
  EXPECT_EQ(vista()["historial"].size(), 1u);
  EXPECT_EQ(fallo(previa(decision("reconocer"))), "La cobertura debe estar completa y sin reconocimiento previo");
}

TEST_F(Historica, RegularizarLoPendiente) {
  regla("manual");
  const std::string o = origen(1, "100.00");
  const std::string t = vinculado(1, "70.00");
  cerrar_sire(1);
  const Json g = grupo();
  EXPECT_EQ(g["cubierto"], "70.00");
  EXPECT_EQ(g["referencias"], Json::array({t}));
  EXPECT_EQ(fallo(previa(decision("reconocer"))), "La cobertura debe estar completa y sin reconocimiento previo");
  const Json cert = aprobar(decision("regularizar"));
  ASSERT_TRUE(cert["ajuste"].is_string()) << cert.dump();
  const std::string ajuste = cert["ajuste"];
  ASSERT_EQ(cert["enlaces"].size(), 1u);
  EXPECT_EQ(cert["enlaces"][0]["importe"], "30.00");
  EXPECT_EQ(partidas(ajuste), "901 30.00 0.00, 791 0.00 30.00");
  const Json v = fila(ajuste);
  EXPECT_EQ(v["subdiario"], "General");
  EXPECT_EQ(v["fecha"], "2024-03-28");
  EXPECT_EQ(v["glosa"], "Regularización histórica de destinos");
  EXPECT_EQ(v["numero"], cert["numero"]);
  EXPECT_EQ(v["solicitud"]["ajusteHistorico"], cert["id"]);
  EXPECT_EQ(v["solicitud"]["historialMensual"][0]["id"], cert["id"]);
  for (const auto& id : {o, t, ajuste})
    EXPECT_NE(std::find(cert["protegidos"].begin(), cert["protegidos"].end(), id), cert["protegidos"].end()) << id;
  const Json f = mapa()["filas"][0];
  EXPECT_EQ(f["pendiente"], "0.00");
  EXPECT_EQ(f["manual"], "100.00");

  // The certificate protects the adjusting voucher: no edit, deletion, regularisation or link.
  const std::string historico =
      "El comprobante pertenece a una conciliación histórica. Revisa su constancia y los ajustes del período abierto";
  Json edicion = solicitud(ajuste, "2024-03-28", "General", {linea("901", "1.00", "0.00"), linea("791", "0.00", "1.00")}, "Otra");
  edicion["revisionAnterior"] = 1;
  EXPECT_EQ(rechazo(edicion), historico);
  EXPECT_EQ(mensaje(admin(), "eliminar_comprobante", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"id", ajuste}, {"revision", 1}}),
            historico);
  const Json entrada = {{"id", ajuste}, {"revision", 1}, {"version", 0}, {"antes", Json::array()}, {"despues", Json::array()}};
  EXPECT_EQ(mensaje(admin(), "regularizar_destinos",
                    {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"seleccion", {entrada}}, {"retirar", false},
                     {"motivo", "Cambio de regla"}}),
            historico);
  EXPECT_EQ(negar({{"accion", "vincular"}, {"manual", ajuste}, {"asignaciones", {{{"fila", 0}, {"traslado", 0}, {"importe", "1.00"}}}}}),
            "El traslado ya pertenece a una conciliación histórica");
  EXPECT_EQ(fallo(previa(decision("regularizar"))),
            "No hay diferencias. Usa Reconocer cobertura si todavía no consta la revisión");
  Json antes = decision("regularizar");
  antes["dia"] = "2024-03-27";
  EXPECT_EQ(fallo(previa(antes)), "Origen bloqueado, repetido o fuera del período") << "decided after that day";
}

TEST_F(Historica, ExcesoSoloConCriterio) {
  regla("manual");
  origen(1, "100.00");
  const std::string t = traslado(1, "100.00");
  // A link of 120.00 on the origin of 100.00, written as a fixture.
  const Json f = mapa(1)["filas"][0];
  Json enlace = {{"origen", f["origen"]}, {"base", "6011"}, {"cargo", "901"}, {"abono", "791"}, {"centro", ""},
                 {"inverso", false}, {"importe", "120.00"}, {"cargoManual", "901"}, {"abonoManual", "791"}, {"centroManual", ""}};
  exigir(superusuario().ejecutar("UPDATE public.comprobantes SET solicitud = solicitud || jsonb_build_object('enlacesDestino', "
                                 "jsonb_build_array($2::jsonb)) WHERE id = $1::uuid",
                                 t, db::Param::jsonb(enlace.dump())));
  cerrar_sire(1);
  EXPECT_EQ(grupo()["cubierto"], "120.00");
  EXPECT_EQ(fallo(previa(decision("regularizar"))), "Indica el reparto correcto para resolver el exceso");
  struct Caso {
    const char* nombre;
    Json criterio;
    const char* mensaje;
  } casos[] = {
      {"vacío", Json::array(), "Revisa el reparto propuesto"},
      {"no es lista", Json::object(), "Revisa el reparto propuesto"},
      {"otra familia", {{{"cargo", "6012"}, {"abono", "791"}, {"importe", "100.00"}}},
       "Revisa los importes y la familia de cuentas del criterio manual"},
      {"importe cero", {{{"cargo", "901"}, {"abono", "791"}, {"importe", "0.00"}}},
       "Revisa los importes y la familia de cuentas del criterio manual"},
      {"cuenta que el reparto rechaza", {{{"cargo", "903"}, {"abono", "791"}, {"importe", "100.00"}}},
       "Destino inválido o encadenado de 6011 a 903"},
      {"no suma el origen", {{{"cargo", "901"}, {"abono", "791"}, {"importe", "90.00"}}},
       "El criterio debe distribuir el importe completo del origen"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(fallo(previa(decision("regularizar", {{"criterio", c.criterio}}))), c.mensaje) << c.nombre;
  EXPECT_EQ(fallo(previa(decision("reconocer", {{"criterio", casos[2].criterio}}))),
            "La cobertura debe estar completa y sin reconocimiento previo");
  const Json criterio = {{{"cargo", "901"}, {"abono", "791"}, {"importe", "60.00"}},
                         {{"cargo", "902"}, {"abono", "791"}, {"importe", "40.00"}}};
  const Json cert = aprobar(decision("regularizar", {{"criterio", criterio}}));
  EXPECT_TRUE(cert["enlaces"].empty());
  // From 901 120.00 / 791 120.00 to 901 60.00, 902 40.00 / 791 100.00.
  EXPECT_EQ(partidas(cert["ajuste"]), "902 40.00 0.00, 791 20.00 0.00, 901 0.00 60.00");
  EXPECT_EQ(grupo()["actual"], cert["casos"][0]["resultado"]);
}

TEST_F(Historica, CorregirUnTrasladoManual) {
  regla("mensual");
  const std::string o = origen(1, "100.00");
  const std::string t = traslado(2, "100.00");
  cerrar_sire(1);
  const Json v = vista();
  ASSERT_EQ(v["manuales"].size(), 1u) << v.dump();
  EXPECT_EQ(v["manuales"][0]["id"], t);
  EXPECT_EQ(v["manuales"][0]["mixto"], false);
  EXPECT_EQ(fallo(previa(decision("regularizar"))),
            "Hay un traslado compatible por revisar. Comprueba primero la auditoría de duplicidades");
  auto corregir = [&](Json caso, const std::string& manual) {
    Json d = decision("corregir", std::move(caso));
    d["manual"] = manual;
    return d;
  };
  struct Caso {
    const char* nombre;
    Json caso;
    std::string manual;
    const char* mensaje;
  } casos[] = {
      {"candidato desconocido", {{"aplicado", "100.00"}}, nuevo_id(),
       "Revisa la fecha y el traslado. Debe ser un amarre completo, sin otras operaciones y sin corrección previa"},
      {"importe numérico", {{"aplicado", 100}}, t, "El traslado no coincide con el origen, documento o sentido indicado"},
      {"importe cero", {{"aplicado", "0"}}, t, "El importe asignado supera el origen o es cero"},
      {"más que el origen", {{"aplicado", "100.01"}}, t, "El importe asignado supera el origen o es cero"},
      {"asignación parcial", {{"aplicado", "90.00"}}, t, "Asigna exactamente el importe del traslado antes de corregir"},
      {"adoptar sin cubrir el origen", {{"aplicado", "90.00"}, {"tomarManual", true}}, t,
       "El traslado debe cubrir exactamente un origen para adoptar su distribución"},
  };
  for (const auto& c : casos) EXPECT_EQ(fallo(previa(corregir(c.caso, c.manual))), c.mensaje) << c.nombre;
  const Json cert = aprobar(corregir({{"aplicado", "100.00"}, {"tomarManual", true}}, t));
  EXPECT_TRUE(cert["ajuste"].is_null()) << "nothing else covered the origin";
  EXPECT_EQ(cert["manual"], t);
  EXPECT_EQ(cert["enlaces"][0]["importe"], "100.00");
  const Json m = mapa();
  EXPECT_EQ(m["filas"][0]["manual"], "100.00");
  EXPECT_EQ(m["vinculos"][0]["destino"], t);
  EXPECT_TRUE(m["sinVincular"].empty()) << "the corrected transfer is no longer loose";
  EXPECT_TRUE(vista()["manuales"].empty());
  (void)o;
}

TEST_F(Historica, CorregirSobreOtraCoberturaLaRevierte) {
  regla("asiento");
  origen(1, "100.00", true);
  const std::string t = suelto(2, {linea("901", "100.00", "0.00"), linea("791", "0.00", "100.00")});
  cerrar_sire(1);
  Json d = decision("corregir", {{"aplicado", "100.00"}, {"tomarManual", true}});
  d["manual"] = t;
  const Json p = propuesta(d);
  EXPECT_EQ(p["superpuesto"], "100.00");
  const Json cert = aprobar(d);
  ASSERT_TRUE(cert["ajuste"].is_string()) << cert.dump();
  EXPECT_EQ(partidas(cert["ajuste"]), "791 100.00 0.00, 901 0.00 100.00");
  EXPECT_EQ(fila(cert["ajuste"])["glosa"], "Corrección de traslados de destino");
  EXPECT_TRUE(cert["enlaces"].empty());
}

TEST_F(Historica, CandidatoMixtoYOtroEjercicio) {
  regla("mensual");
  origen(1, "100.00");
  const std::string t = traslado(2, "100.00");
  const std::string mixto = suelto(2, {linea("901", "50.00", "0.00"), linea("791", "0.00", "50.00"),
                                       linea("1011", "10.00", "0.00"), linea("4212", "0.00", "10.00")});
  cerrar_sire(1);
  Json d = decision("corregir", {{"aplicado", "50.00"}});
  d["manual"] = mixto;
  EXPECT_EQ(fallo(previa(d)),
            "Revisa la fecha y el traslado. Debe ser un amarre completo, sin otras operaciones y sin corrección previa");

  // The same origin decided from January of the next year.
  admin().ok("abrir_periodo", {{"ruc", ruc}, {"ejercicio", 2025}, {"mes", 1}});
  d = decision("corregir", {{"aplicado", "100.00"}}, 1, 2025);
  d["manual"] = t;
  ASSERT_EQ(propuesta(d, 1, 2025)["otroEjercicio"], true);
  EXPECT_EQ(fallo(aprobacion(d, Json::object(), 1, 2025)), "Confirma la propuesta revisada, el ejercicio y el motivo");
  const Json cert = aprobar(d, {{"confirmarEjercicio", true}}, 1, 2025);
  EXPECT_EQ(cert["otroEjercicio"], true);
}

TEST_F(Historica, CadaBloqueoTieneSuCaso) {
  struct Caso {
    const char* nombre;
    std::function<void()> preparar;
    const char* bloqueo;
    bool generadas = false;
  } casos[] = {
      {"la regla no admite otros meses", [&] { regla("manual", 0, false); },
       "La regla limita los amarres al mes de origen"},
      {"regla retirada", [&] { hoja("6011", {{"clase", "V"}}); }, "Revisa la regla o el amarre de origen", true},
      {"amarre posterior al mes activo", [&] { vinculado(4, "40.00"); },
       "Ya existe una intervención posterior al mes activo"},
      {"traslado posterior sin vincular", [&] { traslado(4, "40.00"); },
       "Hay traslados posteriores sin vincular. Revisa primero el mes más reciente"},
      {"cobertura que no cuadra con el Mayor",
       [&] {
         const std::string t = traslado(1, "100.00");
         const Json f = mapa(1)["filas"][0];
         const Json enlace = {{"origen", f["origen"]}, {"base", "6011"}, {"cargo", "901"}, {"abono", "791"}, {"centro", ""},
                              {"inverso", false}, {"importe", "100.00"}, {"cargoManual", "901"}, {"abonoManual", "901"}};
         exigir(superusuario().ejecutar("UPDATE public.comprobantes SET solicitud = solicitud || "
                                        "jsonb_build_object('enlacesDestino', jsonb_build_array($2::jsonb)) WHERE id = $1::uuid",
                                        t, db::Param::jsonb(enlace.dump())));
       },
       "La cobertura requiere revisar las partidas del Mayor"},
  };
  for (const auto& c : casos) {
    exigir(superusuario().ejecutar("UPDATE public.periodos SET cerrado_sire = false WHERE ruc = $1", std::string(ruc)));
    exigir(superusuario().ejecutar("DELETE FROM public.partidas"));
    exigir(superusuario().ejecutar("DELETE FROM public.comprobantes"));
    regla(c.generadas ? "asiento" : "manual");
    origen(1, "100.00", c.generadas);
    c.preparar();
    cerrar_sire(1);
    const Json g = grupo();
    EXPECT_EQ(g["bloqueo"], c.bloqueo) << c.nombre << g.dump();
    EXPECT_EQ(fallo(previa(decision("regularizar"))), "Origen bloqueado, repetido o fuera del período") << c.nombre;
  }
}

// The adjusting voucher is written without posting's checks: an account whose sheet asks for
// more than the adjustment can give is refused. Here the transfer was created on 902, whose
// sheet changed after it; the criterion moves the coverage back to 901.
TEST_F(Historica, CuentaQueNoAdmiteElAjuste) {
  regla("manual");
  origen(1, "100.00");
  hacer({{"accion", "crear"}, {"fecha", "2024-01-20"}, {"glosa", "Traslado"},
         {"asignaciones", {{{"fila", 0}, {"importe", "100.00"}, {"cargo", "902"}}}}},
        1);
  cerrar_sire(1);
  const Json criterio = {{{"cargo", "901"}, {"abono", "791"}, {"importe", "100.00"}}};
  for (const Json& ficha : {Json{{"clase", "V"}, {"documento", "true"}}, Json{{"clase", "V"}, {"medioPago", true}},
                            Json{{"clase", "V"}, {"centroCosto", true}}, Json{{"clase", "X"}}}) {
    hoja("902", ficha);
    EXPECT_EQ(fallo(previa(decision("regularizar", {{"criterio", criterio}}))),
              "La cuenta 902 no admite el ajuste o requiere datos adicionales")
        << ficha.dump();
  }
  hoja("902", {{"clase", "V"}});
  EXPECT_EQ(partidas(aprobar(decision("regularizar", {{"criterio", criterio}}))["ajuste"]), "901 100.00 0.00, 902 0.00 100.00");
}

TEST_F(Historica, RechazosDeLaAprobacion) {
  regla("mensual");
  origen(1, "100.00");
  cerrar_sire(1);
  auto asistente = estacion("ana", "asistente");
  admin().ok("asignar_empresa", {{"ruc", ruc}, {"id", uno("SELECT id::text FROM public.usuarios_sistema WHERE username = 'ana'")},
                                 {"permitir", true}});
  const Json d = decision("regularizar");
  auto con = [&](Json extra) {
    Json x = d;
    x.update(extra);
    return x;
  };
  Json quinientos_uno = Json::array();
  for (int i = 0; i < 501; ++i) quinientos_uno.push_back(d["casos"][0]);
  const std::string revisa = "Revisa la acción, los orígenes y la fecha del período abierto";
  EXPECT_EQ(fallo(pedir(*asistente, con({{"accion", "previsualizarHistorico"}}))),
            "Solo un administrador o jefe puede aprobar una conciliación histórica");
  EXPECT_TRUE(pedir(*asistente, {{"accion", "historico"}}).ok);
  for (const auto& [nombre, x] : {std::pair{"clase desconocida", con({{"clase", "borrar"}})},
                                  {"sin casos", con({{"casos", Json::array()}})},
                                  {"501 casos", con({{"casos", quinientos_uno}})},
                                  {"día de otro mes", con({{"dia", "2024-04-01"}})},
                                  {"día que no es fecha", con({{"dia", "2024-02-30"}})}})
    EXPECT_EQ(fallo(previa(x)), revisa) << nombre;
  EXPECT_EQ(fallo(previa(con({{"casos", {d["casos"][0], d["casos"][0]}}}))), "Origen bloqueado, repetido o fuera del período");
  EXPECT_EQ(fallo(previa(con({{"casos", {{{"clave", "x"}}}}}))), "Origen bloqueado, repetido o fuera del período");
  EXPECT_EQ(fallo(previa(con({{"firma", "x"}}))), "La conciliación histórica cambió. Actualiza y revisa de nuevo");

  const std::string antes = huella();
  const Json p = propuesta(d);
  for (const auto& [nombre, extra] :
       {std::pair{"revisión vieja", Json{{"revision", "0123"}}}, {"sin confirmar", Json{{"confirmar", false}}},
        {"motivo corto", Json{{"motivo", " abc "}}}}) {
    Json x = con({{"accion", "aprobarHistorico"}, {"revision", p["revision"]}, {"confirmar", true}, {"motivo", "Auditoría anual"}});
    x.update(extra);
    EXPECT_EQ(fallo(pedir(admin(), x)), "Confirma la propuesta revisada, el ejercicio y el motivo") << nombre;
  }
  EXPECT_EQ(huella(), antes);
  // A voucher posted between the proposal and the approval changes the view.
  origen(3, "5.00");
  EXPECT_EQ(fallo(pedir(admin(), con({{"accion", "aprobarHistorico"}, {"revision", p["revision"]}, {"confirmar", true},
                                      {"motivo", "Auditoría anual"}}))),
            "La conciliación histórica cambió. Actualiza y revisa de nuevo");
  cerrar_sire(3);
  EXPECT_EQ(fallo(previa(decision("regularizar"))),
            "El período 3/2024 está cerrado en Control SIRE. Un administrador o jefe debe reabrirlo.");
  exigir(superusuario().ejecutar("DELETE FROM public.periodos WHERE ruc = $1 AND mes = 6", std::string(ruc)));
  Json junio = d;
  junio["dia"] = "2024-06-10";
  EXPECT_EQ(fallo(previa(junio, 6)), "Abre el período contable de destino");
}

TEST_F(Historica, NetoYLineasConsolidadas) {
  auto sql = [&](const std::string& q, const Json& a, const Json& b = Json()) {
    return Json::parse(b.is_null() ? uno(q, db::Param::jsonb(a.dump())) : uno(q, db::Param::jsonb(a.dump()), db::Param::jsonb(b.dump())));
  };
  const Json enlaces = {
      {{"origen", "a"}, {"base", "6011"}, {"cargo", "901"}, {"abono", "791"}, {"centro", "C1"}, {"inverso", false}, {"importe", "10.005"}},
      {{"origen", "b"}, {"base", "6011"}, {"cargo", "901"}, {"abono", "791"}, {"centro", "C1"}, {"inverso", false}, {"importe", "5.00"}},
      {{"origen", "c"}, {"base", "6011"}, {"cargo", "901"}, {"abono", "791"}, {"centro", ""}, {"inverso", true}, {"importe", "3.00"},
       {"cargoManual", "902"}},
  };
  auto l = [](const char* cuenta, const char* centro, const char* debe, const char* haber) {
    return Json{{"cuenta", cuenta}, {"centroCosto", centro}, {"anexo", ""}, {"referencia", ""}, {"debe", debe}, {"haber", haber}};
  };
  EXPECT_EQ(sql("SELECT public.lineas_consolidadas($1)::text", enlaces),
            Json::array({l("791", "", "3.00", "0.00"), l("901", "C1", "15.01", "0.00"), l("791", "C1", "0.00", "15.01"),
                         l("902", "", "0.00", "3.00")}));
  EXPECT_EQ(sql("SELECT public.lineas_consolidadas($1)::text", Json::array()), Json::array());
  EXPECT_EQ(sql("SELECT public.clave_enlace($1)::text", enlaces[2]),
            (Json{{"origen", "c"}, {"base", "6011"}, {"cargo", "901"}, {"abono", "791"}, {"centro", ""}, {"inverso", true}}));
  EXPECT_EQ(sql("SELECT public.clave_enlace($1)::text", Json{{"origen", "c"}, {"base", "6011"}, {"cargo", "901"}, {"abono", "791"}}),
            (Json{{"origen", "c"}, {"base", "6011"}, {"cargo", "901"}, {"abono", "791"}, {"centro", ""}, {"inverso", false}}));
  const Json positivas = {l("901", " C1 ", "100.00", "0.00"), l("791", "", "0.00", "100.00"), l("902", "", "20.00", "0.00")};
  const Json negativas = {l("901", "C1", "100.00", "0.00"), l("791", "", "0.00", "80.00")};
  EXPECT_EQ(sql("SELECT public.neto_destino($1, $2)::text", positivas, negativas),
            Json::array({l("902", "", "20.00", "0.00"), l("791", "", "0.00", "20.00")}));
  EXPECT_EQ(sql("SELECT public.neto_destino($1, $2)::text", positivas, positivas), Json::array());
}

// The answers the page's component tests render (tests/datos/historica_respuestas.json).
// Two January origins of 100.00 and 80.00 left pending, a third of 30.00 regularised in March, and
// a loose February transfer of 150.00 that may duplicate the first two.
TEST_F(Historica, RespuestasQueLeeLaPagina) {
  regla("mensual");
  origen(1, "100.00", false, 10);
  origen(1, "80.00", false, 12);
  origen(1, "30.00", false, 14);
  cerrar_sire(1);
  Json d = decision("regularizar");
  for (const auto& g : vista()["grupos"])
    if (g["importe"] == "30.00") d["casos"][0]["clave"] = g["clave"];
  aprobar(d);
  const std::string t = suelto(2, {linea("901", "150.00", "0.00"), linea("791", "0.00", "150.00")});
  const Json v = vista();
  ASSERT_EQ(v["manuales"].size(), 1u) << v.dump();
  Json casos = Json::array();
  for (const auto& g : v["grupos"])
    if (g["importe"] != "30.00") casos.push_back({{"clave", g["clave"]}, {"aplicado", g["importe"] == "100.00" ? "100.00" : "50.00"}});
  const Json corregir = {{"clase", "corregir"}, {"dia", "2024-03-28"}, {"casos", casos}, {"firma", v["firma"]}, {"manual", t}};
  comparar_grabado("historica_respuestas.json", {{"vista", v}, {"propuesta", propuesta(corregir)}, {"peticion", corregir}});
}

}  // namespace
}  // namespace zulk::pruebas
