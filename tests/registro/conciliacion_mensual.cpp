// The monthly reconciliation of destination transfers through `conciliacion_mensual`: every
// action on a small company, the refusals in their order, and what links protect.
#include <thread>

#include "registro/entorno_conciliacion.hpp"

namespace zulk::pruebas {
namespace {

using Conciliacion = PruebaConciliacion;

TEST_F(Conciliacion, GenerarAmpliarRevertirYGenerarOtraVez) {
  regla("mensual");
  const std::string primero = origen(3, "100.00");
  const Json r1 = hacer({{"accion", "generar"}});
  ASSERT_TRUE(r1.is_object());
  EXPECT_EQ(r1["cantidad"], 1);
  const std::string id = r1["id"];
  const int numero1 = r1["numero"];
  Json v = fila(id);
  EXPECT_EQ(v["fecha"], "2024-03-31");
  EXPECT_EQ(v["glosa"], "Consolidado mensual de destinos");
  EXPECT_EQ(v["subdiario"], "General");
  EXPECT_EQ(v["solicitud"]["consolidadoDestino"], true);
  EXPECT_EQ(partidas(id), "901 100.00 0.00, 791 0.00 100.00");
  EXPECT_EQ(mapa()["filas"][0]["mensual"], "100.00");
  EXPECT_EQ(mapa()["pendientes"], 0);
  EXPECT_EQ(negar({{"accion", "generar"}}), "No queda saldo pendiente para esta modalidad");
  // The origin records the event with its own link.
  const Json hist = fila(primero)["solicitud"]["historialMensual"];
  ASSERT_EQ(hist.size(), 1u);
  EXPECT_EQ(hist[0]["destino"], id);
  EXPECT_EQ(hist[0]["enlaces"][0]["importe"], "100.00");

  origen(3, "50.00", false, 20);
  const Json r2 = hacer({{"accion", "generar"}, {"motivo", "Un comprobante tardío"}});
  EXPECT_EQ(r2["id"], id);
  EXPECT_EQ(r2["numero"], numero1);
  v = fila(id);
  EXPECT_EQ(v["revision"], 2);
  EXPECT_EQ(v["solicitud"]["enlacesDestino"].size(), 2u);
  EXPECT_EQ(v["solicitud"]["historialMensual"].size(), 2u);
  EXPECT_EQ(partidas(id), "901 150.00 0.00, 791 0.00 150.00");
  EXPECT_EQ(uno("SELECT count(*) FROM public.historial_comprobantes WHERE comprobante = $1::uuid AND revision = 1", id), "1");

  const Json r3 = hacer({{"accion", "revertir"}});
  EXPECT_EQ(r3["id"], id);
  EXPECT_TRUE(r3["numero"].is_null());
  EXPECT_EQ(r3["cantidad"], 2);
  EXPECT_TRUE(fila(id).is_null());
  EXPECT_EQ(uno("SELECT numero FROM public.comprobantes_eliminados WHERE id = $1::uuid", id), std::to_string(numero1));
  EXPECT_EQ(negar({{"accion", "revertir"}}), "No hay consolidado para revertir");
  const Json r4 = hacer({{"accion", "generar"}});
  EXPECT_NE(r4["id"], id);
  EXPECT_GT(r4["numero"].get<int>(), numero1) << "the deleted number stays reserved";
  EXPECT_EQ(fila(primero)["solicitud"]["historialMensual"].size(), 3u);
}

TEST_F(Conciliacion, CompletarAgregaLasLineasQueEsperaban) {
  regla("asiento", 5);
  hoy("2024-03-12");
  const std::string id = origen(3, "100.00");  // waits until the 15th
  EXPECT_EQ(mapa()["filas"][0]["espera"], "2024-03-15");
  EXPECT_EQ(negar({{"accion", "completar"}}), "No queda saldo pendiente para esta modalidad");
  hoy("2024-03-20");
  const Json r = hacer({{"accion", "completar"}});
  EXPECT_TRUE(r["id"].is_null());
  EXPECT_EQ(r["cantidad"], 1);
  EXPECT_EQ(partidas(id), "6011 100.00 0.00, 4212 0.00 100.00, 901 100.00 0.00, 791 0.00 100.00");
  const Json v = fila(id);
  EXPECT_EQ(v["revision"], 1);
  ASSERT_EQ(v["solicitud"]["historialDestinos"].size(), 1u);
  EXPECT_EQ(v["solicitud"]["historialDestinos"][0]["antes"], Json::array());
  EXPECT_EQ(v["solicitud"]["historialDestinos"][0]["despues"].size(), 2u);
  const Json f = mapa()["filas"][0];
  EXPECT_EQ(f["automatico"], "100.00");
  EXPECT_EQ(f["pendiente"], "0.00");
}

TEST_F(Conciliacion, VincularExigeElTotalExactoDelTraslado) {
  regla("manual");
  const std::string o = origen(3, "150.00");
  const std::string t = traslado(3, "150.00");
  Json peticion = {{"accion", "vincular"}, {"manual", t},
                   {"asignaciones", {{{"fila", 0}, {"traslado", 0}, {"importe", "100.00"}},
                                     {{"fila", 0}, {"traslado", 0}, {"importe", "40.00"}}}}};
  EXPECT_EQ(negar(peticion), "Asigna exactamente el total de cada traslado sin duplicarlo");
  peticion["asignaciones"][1]["importe"] = "60.00";
  EXPECT_EQ(negar(peticion), "El amarre excede el saldo disponible del origen");
  peticion["asignaciones"][1]["importe"] = "50";
  const Json r = hacer(peticion);
  EXPECT_EQ(r["id"], t);
  EXPECT_EQ(r["cantidad"], 2);
  const Json enlaces = fila(t)["solicitud"]["enlacesDestino"];
  ASSERT_EQ(enlaces.size(), 2u);
  EXPECT_EQ(enlaces[1]["importe"], "50.00");
  EXPECT_EQ(enlaces[1]["cargoManual"], "901");
  EXPECT_EQ(enlaces[1]["fechaTraslado"], "2024-03-15");
  const Json m = mapa();
  EXPECT_EQ(m["filas"][0]["manual"], "150.00");
  EXPECT_TRUE(m["sueltos"].empty());
  EXPECT_EQ(m["pendientes"], 0);
  EXPECT_EQ(fila(o)["solicitud"]["historialMensual"][0]["enlaces"].size(), 2u);
  EXPECT_EQ(negar({{"accion", "vincular"}, {"manual", t}, {"asignaciones", peticion["asignaciones"]}}),
            "El amarre ya se utilizó o no corresponde al período");
  // With the rule gone the origin has no forecast: only the link keeps its row on the map.
  hoja("6011", {{"clase", "V"}});
  const Json sin_regla = mapa();
  ASSERT_EQ(sin_regla["filas"].size(), 1u) << sin_regla.dump();
  EXPECT_EQ(sin_regla["filas"][0]["modo"], "inactiva");
  EXPECT_EQ(sin_regla["filas"][0]["manual"], "150.00");
  EXPECT_EQ(sin_regla["filas"][0]["exceso"], "150.00");
  regla("manual");

  const Json d = hacer({{"accion", "desvincular"}, {"manual", t}});
  EXPECT_EQ(d["cantidad"], 2);
  EXPECT_FALSE(fila(t)["solicitud"].contains("enlacesDestino"));
  EXPECT_EQ(mapa()["sueltos"].size(), 1u);
  EXPECT_EQ(negar({{"accion", "desvincular"}, {"manual", t}}), "El traslado no está vinculado");
}

// "Today" is the database's: a session setting of an operator does not end a wait early.
TEST_F(Conciliacion, HoyNoLoFijaUnOperador) {
  regla("asiento", 5);
  hoy("2024-03-12");
  origen(3, "100.00");
  auto r = como(admin(),
                "WITH x AS MATERIALIZED (SELECT set_config('zulk.hoy', '2030-01-01', false) AS v) "
                "SELECT public.conciliacion_mensual($1, 2024, 3, '{\"accion\": \"consultar\"}')::text FROM x",
                std::string(ruc));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(Json::parse(r->texto(0, 0))["filas"][0]["espera"], "2024-03-15");
  // The month's journal gives the page the same date to count waits against.
  const Json diario = admin().ok("consulta_diario", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}});
  EXPECT_EQ(Json::parse(diario.get<std::string>())["hoy"], "2024-03-12");
  EXPECT_FALSE(como(admin(), "INSERT INTO public.hoy_fijado (fecha) VALUES ('2030-01-01')").has_value());
}

TEST_F(Conciliacion, IndependienteYRevisar) {
  regla("manual");
  const std::string t = traslado(3, "80.00");
  const Json r = hacer({{"accion", "independiente"}, {"manual", t}});
  EXPECT_EQ(r["id"], t);
  EXPECT_EQ(fila(t)["solicitud"]["independienteDestino"], true);
  EXPECT_TRUE(mapa()["sueltos"].empty());
  EXPECT_EQ(negar({{"accion", "independiente"}, {"manual", t}}), "Revisa el documento y la clasificación del traslado");
  hacer({{"accion", "revisar"}, {"manual", t}});
  EXPECT_FALSE(fila(t)["solicitud"].contains("independienteDestino"));
  EXPECT_EQ(fila(t)["solicitud"]["historialMensual"].size(), 2u);
  EXPECT_EQ(mapa()["sueltos"].size(), 1u);
  EXPECT_EQ(negar({{"accion", "revisar"}, {"manual", t}}), "Revisa el documento y la clasificación del traslado");
}

// A transfer entered while nothing needed it, kept aside as independent until its origin's
// coverage exists, then linked in its place.
TEST_F(Conciliacion, SustituirLineasAutomaticasYElConsolidado) {
  regla("asiento");
  const std::string t = traslado(3, "100.00", 5);
  hacer({{"accion", "independiente"}, {"manual", t}});
  const std::string o = origen(3, "100.00", true);
  ASSERT_EQ(mapa()["filas"][0]["automatico"], "100.00");
  hacer({{"accion", "revisar"}, {"manual", t}});
  Json peticion = {{"accion", "vincular"}, {"manual", t},
                   {"asignaciones", {{{"fila", 0}, {"traslado", 0}, {"importe", "100.00"}}}}};
  EXPECT_EQ(negar(peticion), "Confirma la sustitución del importe automático");
  peticion["sustituir"] = true;
  hacer(peticion);
  EXPECT_EQ(partidas(o), "6011 100.00 0.00, 4212 0.00 100.00");
  const Json v = fila(o);
  EXPECT_EQ(v["revision"], 1);
  EXPECT_EQ(v["solicitud"]["destinos"], Json::array());
  ASSERT_EQ(v["solicitud"]["historialDestinos"].size(), 1u);
  EXPECT_EQ(v["solicitud"]["historialDestinos"][0]["antes"].size(), 2u);
  const Json f = mapa()["filas"][0];
  EXPECT_EQ(f["automatico"], "0.00");
  EXPECT_EQ(f["manual"], "100.00");
  EXPECT_EQ(f["exceso"], "0.00");

  // The same with the month's consolidated voucher: its link is used up, so it goes with its
  // tombstone.
  hacer({{"accion", "desvincular"}, {"manual", t}});
  hacer({{"accion", "independiente"}, {"manual", t}});
  regla("mensual");
  const Json g = hacer({{"accion", "generar"}});
  hacer({{"accion", "revisar"}, {"manual", t}});
  hacer(peticion);
  EXPECT_TRUE(fila(g["id"]).is_null());
  EXPECT_EQ(uno("SELECT count(*) FROM public.comprobantes_eliminados WHERE id = $1::uuid", g["id"].get<std::string>()), "1");
  EXPECT_EQ(mapa()["filas"][0]["mensual"], "0.00");
  EXPECT_EQ(mapa()["filas"][0]["manual"], "100.00");
}

TEST_F(Conciliacion, AmarreEntreMeses) {
  regla("manual");
  origen(2, "100.00");
  const std::string t = traslado(3, "100.00");
  const Json m = mapa();
  ASSERT_EQ(m["filas"][0]["anterior"], true);
  Json peticion = {{"accion", "vincular"}, {"manual", t},
                   {"asignaciones", {{{"fila", 0}, {"traslado", 0}, {"importe", "100.00"}}}}};
  EXPECT_EQ(negar(peticion), "Confirma los importes y las fechas del amarre entre períodos");
  regla("manual", 0, false);
  EXPECT_EQ(negar(peticion), "La cuenta 6011 no permite amarres entre períodos");
  regla("manual");
  peticion["confirmarCruce"] = true;
  hacer(peticion);
  const Json enlace = fila(t)["solicitud"]["enlacesDestino"][0];
  EXPECT_EQ(enlace["fechaOrigen"], "2024-02-10");
  EXPECT_EQ(mapa()["filas"][0]["pendiente"], "0.00");
  EXPECT_EQ(negar({{"accion", "desvincular"}, {"manual", t}}), "Confirma la desvinculación entre períodos");
  cerrar_sire(2);
  EXPECT_EQ(negar({{"accion", "desvincular"}, {"manual", t}, {"confirmarCruce", true}}),
            "El período 2/2024 está cerrado en Control SIRE. Un administrador o jefe debe reabrirlo.");
}

TEST_F(Conciliacion, CrearTraslado) {
  regla("manual");
  const std::string o = origen(3, "100.00");
  hoja("902", {{"clase", "V"}, {"centroCosto", true}});
  hoja("7011", {{"clase", "V"}, {"registro", "A"}});
  auto crear = [&](Json asignacion, const std::string& dia = "2024-03-25") {
    asignacion["fila"] = 0;
    if (!asignacion.contains("importe")) asignacion["importe"] = "100.00";
    return Json{{"accion", "crear"}, {"fecha", dia}, {"glosa", "Traslado a gastos"}, {"asignaciones", {asignacion}}};
  };
  struct Caso {
    const char* nombre;
    Json asignacion;
    const char* mensaje;
  } casos[] = {
      {"otra familia", {{"cargo", "6012"}}, "Elige cuentas de la misma familia del destino"},
      {"un par que el reparto rechaza", {{"cargo", "903"}}, "Destino inválido o encadenado de 6011 a 903"},
      {"centro exigido y ausente", {{"cargo", "902"}}, "La cuenta 902 es automática o requiere un centro de costo"},
      {"cuenta automática", {{"cargo", "901"}, {"abono", "7011"}}, "Elige cuentas de la misma familia del destino"},
      {"importe con tres decimales", {{"importe", "1.234"}}, "Revisa el origen y el importe"},
      {"importe cero", {{"importe", "0.00"}}, "El amarre excede el saldo disponible del origen"},
      {"más que el origen", {{"importe", "100.01"}}, "El amarre excede el saldo disponible del origen"},
  };
  for (const auto& c : casos) EXPECT_EQ(negar(crear(c.asignacion)), c.mensaje) << c.nombre;
  EXPECT_EQ(negar(crear(Json::object(), "2024-04-01")), "Revisa fecha, glosa e importes del traslado");
  // An automatic account of the right family.
  hoja("902", {{"clase", "V"}, {"registro", "A"}});
  EXPECT_EQ(negar(crear({{"cargo", "902"}})), "La cuenta 902 es automática o requiere un centro de costo");
  hoja("902", {{"clase", "V"}, {"centroCosto", true}});

  const Json r = hacer(crear({{"cargo", "902"}, {"centro", " C01 "}}));
  const std::string id = r["id"];
  EXPECT_EQ(r["cantidad"], 1);
  const Json v = fila(id);
  EXPECT_EQ(v["fecha"], "2024-03-25");
  EXPECT_EQ(v["glosa"], "Traslado a gastos");
  EXPECT_EQ(v["numero"], r["numero"]);
  EXPECT_FALSE(v["solicitud"].contains("consolidadoDestino"));
  const Json enlace = v["solicitud"]["enlacesDestino"][0];
  EXPECT_EQ(enlace["cargoManual"], "902");
  EXPECT_EQ(enlace["abonoManual"], "791");
  EXPECT_EQ(enlace["centroManual"], "C01");
  EXPECT_EQ(enlace["cargo"], "901") << "the key stays the rule's";
  EXPECT_EQ(partidas(id), "902 100.00 0.00, 791 0.00 100.00");
  EXPECT_EQ(v["solicitud"]["lineas"][0]["centroCosto"], "C01");
  EXPECT_EQ(mapa()["filas"][0]["manual"], "100.00");
  EXPECT_EQ(fila(o)["solicitud"]["historialMensual"][0]["destino"], id);
}

TEST_F(Conciliacion, RechazosEnSuOrden) {
  regla("mensual");
  origen(3, "100.00");
  const std::string t = traslado(3, "30.00", 1);
  auto asistente = estacion("ana", "asistente");
  admin().ok("asignar_empresa", {{"ruc", ruc}, {"id", uno("SELECT id::text FROM public.usuarios_sistema WHERE username = 'ana'")},
                                 {"permitir", true}});
  const Json vincular = {{"accion", "vincular"}, {"manual", t},
                         {"asignaciones", {{{"fila", 0}, {"traslado", 0}, {"importe", "30.00"}}}}};
  auto con = [&](Json extra) {
    Json p = vincular;
    p.update(extra);
    return p;
  };
  auto asignar = [&](Json a) {
    Json p = vincular;
    p["asignaciones"][0].update(a);
    return p;
  };
  struct Caso {
    const char* nombre;
    Json peticion;
    int mes;
    const char* mensaje;
    bool de_asistente = false;
  } casos[] = {
      {"mes 13", vincular, 13, "Período inválido"},
      {"asistente", vincular, 3, "Solo un administrador o jefe puede confirmar la conciliación", true},
      {"no es un objeto", Json::array({1}), 3, "Revisa la acción y el motivo"},
      {"acción desconocida", con({{"accion", "borrar"}}), 3, "Revisa la acción y el motivo"},
      {"motivo corto", con({{"motivo", "  abcd  "}}), 3, "Revisa la acción y el motivo"},
      {"motivo largo", con({{"motivo", std::string(301, 'x')}}), 3, "Revisa la acción y el motivo"},
      {"mes sin abrir", vincular, 5, "Abre el período contable"},
      {"firma vieja", con({{"firma", "0123456789abcdef0123456789abcdef"}}), 3,
       "La conciliación cambió. Actualiza y vuelve a revisar"},
      {"traslado desconocido", con({{"manual", nuevo_id()}}), 3, "Traslado manual no disponible"},
      {"traslado no uuid", con({{"manual", "x"}}), 3, "Traslado manual no disponible"},
      {"sin asignaciones", con({{"asignaciones", Json::array()}}), 3, "Indica los orígenes y los importes del amarre"},
      {"fila negativa", asignar({{"fila", -1}}), 3, "Revisa el origen y el importe"},
      {"fila fraccionaria", asignar({{"fila", 0.5}}), 3, "Revisa el origen y el importe"},
      {"fila fuera", asignar({{"fila", 7}}), 3, "Revisa el origen y el importe"},
      {"importe numérico", asignar({{"importe", 30}}), 3, "Revisa el origen y el importe"},
      {"importe de 13 cifras", asignar({{"importe", "1234567890123"}}), 3, "Revisa el origen y el importe"},
      {"traslado fuera", asignar({{"traslado", 3}}), 3,
       "El traslado no corresponde a la distribución o al sentido de la operación"},
      {"generar con un traslado suelto", {{"accion", "generar"}}, 3,
       "Resuelve los traslados manuales, excesos y observaciones antes de consolidar"},
      {"crear con un traslado suelto", {{"accion", "crear"}, {"asignaciones", vincular["asignaciones"]}}, 3,
       "Vincula primero los traslados existentes"},
  };
  // Creating the company opened its whole first year; May is closed again.
  exigir(superusuario().ejecutar("DELETE FROM public.periodos WHERE ruc = $1 AND mes = 5", std::string(ruc)));
  const std::string antes = huella();
  for (const auto& c : casos) {
    Json p = c.peticion;
    if (p.is_object() && !p.contains("firma")) p["firma"] = mapa()["firma"];
    if (p.is_object() && !p.contains("motivo")) p["motivo"] = "Cierre del mes";
    auto r = conciliar(c.de_asistente ? *asistente : admin(), c.mes, p);
    EXPECT_FALSE(r.ok) << c.nombre;
    EXPECT_EQ(Json::parse(r.valor), c.mensaje) << c.nombre;
  }
  EXPECT_EQ(huella(), antes) << "a refusal writes nothing";
  // The assistant reads the map.
  auto lectura = conciliar(*asistente, 3, {{"accion", "consultar"}});
  EXPECT_TRUE(lectura.ok) << lectura.valor;
  cerrar_sire(3);
  EXPECT_EQ(negar(vincular), "El período 3/2024 está cerrado en Control SIRE. Un administrador o jefe debe reabrirlo.");
}

TEST_F(Conciliacion, FirmaViejaTrasOtraContabilizacion) {
  regla("mensual");
  origen(3, "100.00");
  const Json firmado = firmada({{"accion", "generar"}});
  auto otra = estacion("jorge", "jefe");
  origen(3, "20.00");
  const std::string antes = huella();
  auto r = conciliar(*otra, 3, firmado);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(Json::parse(r.valor), "La conciliación cambió. Actualiza y vuelve a revisar");
  EXPECT_EQ(huella(), antes);
  EXPECT_TRUE(conciliar(*otra, 3, firmada({{"accion", "generar"}})).ok);
}

TEST_F(Conciliacion, EmpresaSinMoneda) {
  regla("mensual");
  origen(3, "100.00");
  exigir(superusuario().ejecutar("UPDATE public.empresas SET moneda = NULL WHERE ruc = $1", std::string(ruc)));
  EXPECT_EQ(negar({{"accion", "generar"}}), "La empresa debe tener una moneda contable configurada");
}

TEST_F(Conciliacion, LosEnlacesProtegenSusComprobantes) {
  regla("manual");
  const std::string o = origen(3, "100.00");
  const std::string t = traslado(3, "100.00");
  hacer({{"accion", "vincular"}, {"manual", t}, {"asignaciones", {{{"fila", 0}, {"traslado", 0}, {"importe", "100.00"}}}}});
  regla("mensual");
  const std::string o2 = origen(3, "40.00", false, 12);
  const std::string cons = hacer({{"accion", "generar"}})["id"];
  const std::string enlazado =
      "El asiento participa en una conciliación. Desvincula el amarre o revierte el consolidado en Conciliación mensual";
  for (const auto& [nombre, id] : {std::pair{"origen vinculado", o}, {"traslado vinculado", t},
                                   {"origen consolidado", o2}, {"consolidado", cons}}) {
    const Json v = fila(id);
    Json edicion = solicitud(id, v["fecha"], v["subdiario"], {linea("6011", "1.00", "0.00"), linea("4212", "0.00", "1.00")},
                             "Otra glosa");
    edicion["revisionAnterior"] = v["revision"];
    EXPECT_EQ(rechazo(edicion), enlazado) << nombre;
    EXPECT_EQ(mensaje(admin(), "eliminar_comprobante",
                      {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"id", id}, {"revision", v["revision"]}}),
              enlazado)
        << nombre;
    const Json entrada = {{"id", id}, {"revision", v["revision"]}, {"version", 0}, {"antes", Json::array()},
                          {"despues", Json::array()}};
    EXPECT_EQ(mensaje(admin(), "regularizar_destinos",
                      {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"seleccion", {entrada}}, {"retirar", false},
                       {"motivo", "Cambio de regla"}}),
              enlazado)
        << nombre;
  }
  // Nor is a linked transfer linked again, nor one of a consolidated origin's.
  EXPECT_EQ(negar({{"accion", "vincular"}, {"manual", t}, {"asignaciones", {{{"fila", 0}, {"traslado", 0}, {"importe", "1.00"}}}}}),
            "El amarre ya se utilizó o no corresponde al período");
}

TEST_F(Conciliacion, VinculoPosteriorEsSiempreBooleano) {
  regla("manual");
  const std::string o = origen(2, "100.00");
  const std::string suelto = origen(2, "5.00", false, 12);
  auto diario = [&](int mes) {
    std::map<std::string, Json> banderas;
    const Json texto = admin().ok("consulta_diario", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}});
    const Json d = Json::parse(texto.get<std::string>());
    for (const auto& c : d["comprobantes"])
      banderas[c["id"].get<std::string>()] = c["vinculoPosterior"];
    return banderas;
  };
  // A later link without an origin must not turn every flag unknown.
  const std::string raro = traslado(3, "1.00", 2);
  exigir(superusuario().ejecutar(
      "UPDATE public.comprobantes SET solicitud = solicitud || '{\"enlacesDestino\": [{\"importe\": \"1.00\"}]}' "
      "WHERE id = $1::uuid",
      raro));
  EXPECT_EQ(diario(2).at(o), false);
  const std::string t = traslado(3, "100.00");
  hacer({{"accion", "vincular"}, {"manual", t}, {"confirmarCruce", true},
         {"asignaciones", {{{"fila", 0}, {"traslado", 0}, {"importe", "100.00"}}}}});
  const auto b = diario(2);
  EXPECT_EQ(b.at(o), true);
  EXPECT_EQ(b.at(suelto), false);
}

// Eight sessions post while a ninth reconciles: no deadlock, no number repeated or missing in
// "General", and every reconciliation completes or refuses with one of its own messages.
TEST_F(Conciliacion, OchoSesionesContabilizanMientrasOtraConcilia) {
  regla("mensual");
  origen(3, "100.00");
  constexpr int hilos = 8, por_hilo = 6;
  std::vector<std::unique_ptr<Equipo>> estaciones;
  for (int i = 0; i < hilos; ++i) estaciones.push_back(estacion("jefe" + std::to_string(i), "jefe"));
  auto conciliador = estacion("jorge", "jefe");
  std::vector<std::string> fallos(hilos + 1);
  std::vector<std::thread> trabajo;
  for (int i = 0; i < hilos; ++i)
    trabajo.emplace_back([&, i] {
      for (int j = 0; j < por_hilo; ++j) {
        Json datos = solicitud(nuevo_id(), "2024-03-1" + std::to_string(j), "General",
                               {linea("6011", "1.00", "0.00"), linea("4212", "0.00", "1.00")});
        datos["destinos"] = Json::array();
        auto c = contabilizar(*estaciones[i], datos);
        if (!c.ok) fallos[i] += c.valor + "; ";
      }
    });
  int hechas = 0;
  trabajo.emplace_back([&] {
    for (int k = 0; k < 12; ++k) {
      auto m = conciliar(*conciliador, 3, {{"accion", "consultar"}});
      if (!m.ok) { fallos[hilos] += m.valor + "; "; continue; }
      const Json peticion = {{"accion", k % 3 == 2 ? "revertir" : "generar"}, {"motivo", "Cierre del mes"},
                             {"firma", Json::parse(m.valor)["firma"]}};
      auto r = conciliar(*conciliador, 3, peticion);
      if (r.ok) { ++hechas; continue; }
      const Json texto = Json::parse(r.valor);
      if (texto != "La conciliación cambió. Actualiza y vuelve a revisar" &&
          texto != "No queda saldo pendiente para esta modalidad" && texto != "No hay consolidado para revertir")
        fallos[hilos] += r.valor + "; ";
    }
  });
  for (auto& t : trabajo) t.join();
  for (const auto& f : fallos) EXPECT_EQ(f, "");
  EXPECT_GT(hechas, 0);
  // Live numbers and tombstones of "General" together are exactly 1..n.
  EXPECT_EQ(uno("SELECT count(*) = max(numero) AND count(DISTINCT numero) = count(*) FROM ("
                "SELECT numero FROM public.comprobantes WHERE ruc = $1 AND mes = 3 AND subdiario = 'General' "
                "UNION ALL SELECT numero FROM public.comprobantes_eliminados WHERE ruc = $1 AND mes = 3 "
                "AND subdiario = 'General') x",
                std::string(ruc)),
            "t");
  EXPECT_EQ(uno("SELECT count(*) FROM public.comprobantes WHERE ruc = $1 AND NOT solicitud ? 'consolidadoDestino'",
                std::string(ruc)),
            std::to_string(1 + hilos * por_hilo));
}

}  // namespace
}  // namespace zulk::pruebas
