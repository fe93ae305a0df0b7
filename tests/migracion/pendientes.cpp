// Pending cases of a migration through the dispatcher: the tray, the correction with its
// adjusting voucher, the period lock while cases are open, and the notification bell.
#include <string>
#include <vector>

#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {
namespace {

// Cases are put straight into the period row with superuser SQL, as the import would leave them,
// while corrections go through the dispatcher. A test therefore has to call guardar_casos before
// correcting. Closing a period is also done in SQL, which shows that the refusal comes from the
// database and not from a screen.
class Pendientes : public PruebaRegistro {
 protected:
  // A case as the import keeps it: the source entry out of the journal.
  Json caso(const std::string& id, int mes = 3) {
    // The zero is prefixed as plain text, so mes has to be a single digit: 3 gives 2024-03-10.
    const std::string fecha = "2024-0" + std::to_string(mes) + "-10";
    // The entry is out of balance by 10.00, with 100.00 in debit against 90.00 in credit, which is
    // what makes it a case to correct.
    return {{"id", id},
            {"original",
             {{"ejercicio", 2024},
              {"mes", mes},
              {"fecha", fecha},
              {"subdiario", claves["01"]},
              {"numero", "000" + std::to_string(mes)},
              {"glosa", "Compra descuadrada"},
              {"incidencias", Json::array({"Asiento descuadrado"})},
              {"referenciaMigracion", "MC-01-000" + std::to_string(mes)},
              {"lineas", Json::array({linea("6011", "100.00", "0.00"), linea("4212", "0.00", "90.00")})}}}};
  }

  // The whole migracion value of the month is replaced, so a second call for the same month drops
  // the earlier cases together with their corrections.
  void guardar_casos(int mes, const std::vector<std::string>& ids) {
    Json casos = Json::array();
    for (const auto& id : ids) casos.push_back(caso(id, mes));
    const Json valor = {{"sistema", "mastercont"}, {"huella", "ab12"},           {"casos", casos},
                        {"aceptado", "2024-04-01T10:00:00Z"}, {"usuario", ""}, {"responsable", "Admin"},
                        {"modalidad", "observaciones"}};
    // An UPDATE that matches no row is not an SQL error: the 2024 period must already exist for
    // the cases to be stored.
    exigir(superusuario().ejecutar("UPDATE public.periodos SET migracion = $1 WHERE ruc = $2 AND ejercicio = 2024 AND mes = $3",
                                   db::Param::jsonb(valor.dump()), std::string(ruc), mes));
  }

  // The glosa carries blanks on both sides on purpose; the tests expect it stored trimmed.
  static Json correccion(const std::string& motivo = "Cuadre con la factura", Json lineas = nullptr) {
    // Only null selects the balanced default pair. An empty object or a short list goes through as
    // given, so malformed lines can be tested.
    if (lineas.is_null()) lineas = Json::array({linea("6011", "100.00", "0.00"), linea("4212", "0.00", "100.00")});
    return {{"glosa", "  Compra regularizada "}, {"motivo", motivo}, {"lineas", std::move(lineas)}};
  }

  // The station is a parameter so that the same correction can be tried by users with other roles
  // or companies.
  Contestacion corregir(Equipo& e, const std::string& id, const Json& datos, int mes = 3) {
    return e.llamar("corregir_migracion",
                    {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}, {"caso", id}, {"datos", datos}});
  }
  // Returns the refusal text. A reply that is not a string is dumped instead, so the caller's
  // comparison fails showing it. EXPECT is used because gtest's ASSERT macros need a function
  // returning void.
  std::string falla(const std::string& id, const Json& datos, int mes = 3) {
    const auto c = corregir(admin(), id, datos, mes);
    EXPECT_FALSE(c.ok) << "corrected: " << datos.dump();
    const Json v = Json::parse(c.valor);
    return v.is_string() ? v.get<std::string>() : v.dump();
  }
  // Gives an empty string when the period closes, otherwise the database's message.
  std::string cerrar(int mes) {
    auto r = superusuario().ejecutar("UPDATE public.periodos SET cerrado_sire = true WHERE ruc = $1 AND mes = $2",
                                     std::string(ruc), mes);
    return r ? "" : db::mensaje_de_error(r.error());
  }
  // The count comes back as text, hence the comparisons with "2" or "0".
  std::string abiertos(int mes) {
    return uno("SELECT public.pendientes_migracion(migracion) FROM public.periodos WHERE ruc = $1 AND ejercicio = 2024 "
               "AND mes = $2",
               std::string(ruc), mes);
  }
};

TEST_F(Pendientes, CorregirPublicaElAjusteYLiberaElCierre) {
  const std::string a = nuevo_id(), b = nuevo_id();
  guardar_casos(3, {a, b});
  EXPECT_EQ(abiertos(3), "2");
  // A month that holds no cases counts as 0, not as an empty value.
  EXPECT_EQ(abiertos(2), "0");
  EXPECT_EQ(cerrar(3), "Regulariza los pendientes de migración antes de cerrar el período");
  EXPECT_EQ(cerrar(2), "");  // a period without cases closes as before

  const Json plan = admin().ok("plan_pendiente", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}});
  // The expected size is read from the company's own chart table, so the check holds whatever
  // accounts the fixture loads.
  EXPECT_EQ(plan["cuentas"].size(), std::stoul(uno("SELECT count(*) FROM empresa_20100000001.plan_cuentas")));
  EXPECT_EQ(plan["cuentas"][0]["cuenta"], "10");
  EXPECT_EQ(plan["reservas"], Json::array());

  const auto hecho = corregir(admin(), a, correccion());
  ASSERT_TRUE(hecho.ok) << hecho.valor;
  // A successful correction answers with the number of the voucher it published.
  const int numero = Json::parse(hecho.valor).get<int>();
  EXPECT_EQ(numero, 1);
  // Correcting the same case twice is refused, so a repeated click cannot publish a second
  // voucher; the count of 1 below confirms it.
  EXPECT_EQ(falla(a, correccion()), "El pendiente ya fue regularizado o no existe. Actualiza la bandeja");
  // The voucher's stored request keeps the case id, the import's fingerprint and the source
  // reference, which is how it can be traced back. With a single row, min() just returns that
  // row's value next to count(*).
  EXPECT_EQ(uno("SELECT count(*) || ' ' || min(glosa) || ' ' || min(solicitud #>> '{migracion,caso}') || ' ' || "
                "min(solicitud #>> '{migracion,huella}') || ' ' || min(solicitud ->> 'referenciaMigracion') "
                "FROM public.comprobantes WHERE ruc = $1",
                std::string(ruc)),
            "1 Compra regularizada " + a + " ab12 MC-01-0003");
  // One of the two cases is still open, and one is enough to block the closing.
  EXPECT_EQ(cerrar(3), "Regulariza los pendientes de migración antes de cerrar el período");

  const Json bandeja = admin().ok("bandeja_migracion");
  ASSERT_EQ(bandeja.size(), 2u);
  // The order of the tray is not assumed; the row is picked by its case id.
  const Json& corregido = bandeja[0]["id"] == a ? bandeja[0] : bandeja[1];
  EXPECT_EQ(corregido["correccion"]["numero"], numero);
  EXPECT_EQ(corregido["correccion"]["motivo"], "Cuadre con la factura");
  EXPECT_EQ(corregido["correccion"]["autor"], uno("SELECT nombre_completo FROM public.usuarios_sistema WHERE username = 'admin'"));
  // The correction holds its own copy of the lines: 100.00 in credit here, where the source entry
  // had 90.00.
  EXPECT_EQ(corregido["correccion"]["asiento"]["lineas"][1]["haber"], "100.00");
  EXPECT_EQ(corregido["ruc"], ruc);
  EXPECT_EQ(corregido["empresa"], "Empresa 20100000001");
  EXPECT_EQ(corregido["mes"], 3);
  EXPECT_EQ(corregido["cerrado"], false);
  EXPECT_EQ(corregido["huella"], "ab12");
  // Each tray row merges the period's data with one case, and the full list of cases is left out
  // of it.
  EXPECT_FALSE(corregido.contains("casos"));
  EXPECT_FALSE((bandeja[0]["id"] == a ? bandeja[1] : bandeja[0]).contains("correccion"));

  // The adjusting voucher of a case cannot be deleted.
  const std::string id = uno("SELECT id::text FROM public.comprobantes WHERE ruc = $1", std::string(ruc));
  // Deleting it would leave the case marked as corrected with no voucher behind it. The period is
  // still open at this point, so the refusal is due to the link with the case.
  EXPECT_EQ(mensaje(admin(), "eliminar_comprobante",
                    {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"id", id}, {"revision", 1}}),
            "Este asiento regulariza un pendiente de migración. Usa la edición para conservar el historial");
  EXPECT_EQ(uno("SELECT count(*) FROM public.comprobantes WHERE ruc = $1", std::string(ruc)), "1");

  // With the last case corrected the count reaches 0, and the closing refused twice above goes
  // through.
  ASSERT_TRUE(corregir(admin(), b, correccion()).ok);
  EXPECT_EQ(abiertos(3), "0");
  EXPECT_EQ(cerrar(3), "");
  // Closed, the period takes no new open case and no correction.
  const std::string c = nuevo_id();
  // This id was never stored, yet the answer speaks of the period: its state is checked before the
  // case is looked up.
  EXPECT_EQ(falla(c, correccion()), "Período cerrado o no disponible");
  // The lock works in both directions. Appending an open case to a closed period is refused by the
  // database with the same text as closing a period that has open cases.
  auto r = superusuario().ejecutar(
      "UPDATE public.periodos SET migracion = jsonb_set(migracion, '{casos}', migracion -> 'casos' || $1) "
      "WHERE ruc = $2 AND mes = 3",
      db::Param::jsonb(Json::array({caso(c)}).dump()), std::string(ruc));
  ASSERT_FALSE(r);
  EXPECT_EQ(db::mensaje_de_error(r.error()), "Regulariza los pendientes de migración antes de cerrar el período");
  // Closing does not empty the tray; the cases stay listed, flagged as closed.
  EXPECT_EQ(admin().ok("bandeja_migracion")[0]["cerrado"], true);
}

// The refused attempts all target ids[0]. Had one been accepted, the later ones would get the text
// for an already corrected case and fail here.
TEST_F(Pendientes, CorreccionesRechazadasNoPublicanNada) {
  std::vector<std::string> ids;
  // Three of the four are corrected further down; the last stays open for the checks on roles and
  // companies.
  for (int i = 0; i < 4; ++i) ids.push_back(nuevo_id());
  guardar_casos(3, ids);
  exigir(superusuario().ejecutar("INSERT INTO public.terceros (ruc, codigo, nombre, tipo, persona, documento, numero) "
                                 "VALUES ($1, 'P001', 'Proveedor', 'Proveedor', 'Jurídica', 'RUC', '20999999991')",
                                 std::string(ruc)));
  const std::string aviso = "Escribe una glosa y el motivo de la corrección (5 a 500 caracteres)";
  Json sin_glosa = correccion();
  sin_glosa["glosa"] = "   ";
  Json anexo_2 = correccion("Cuadre con la factura", Json::array({linea("6011", "100.00", "0.00"),
                                                                  linea("4212", "0.00", "100.00")}));
  anexo_2["lineas"][0]["anexo"] = "P001";
  anexo_2["lineas"][1]["anexo"] = "P404";
  struct Caso {
    const char* nombre;
    Json datos;
    std::string mensaje;
  };
  // The reason is measured after trimming: "  abcd  " has eight characters but counts as four. For
  // the unbalanced pair the expected text comes from a helper given the same two lines as a
  // voucher request, not from a literal.
  const std::vector<Caso> casos = {
      {"motivo en blanco", correccion("    "), aviso},
      {"motivo de 4", correccion("  abcd  "), aviso},
      {"motivo de 501", correccion(std::string(501, 'x')), aviso},
      {"glosa en blanco", sin_glosa, aviso},
      {"una partida", correccion("Cuadre con la factura", Json::array({linea("6011", "100.00", "0.00")})),
       "Ingresa al menos dos partidas"},
      {"partidas que no son lista", correccion("Cuadre con la factura", Json::object()), "Ingresa al menos dos partidas"},
      {"anexo desconocido", anexo_2, "El anexo de la partida 2 no existe en esta empresa"},
      {"descuadre", correccion("Cuadre con la factura",
                               Json::array({linea("6011", "100.00", "0.00"), linea("4212", "0.00", "90.00")})),
       rechazo(solicitud(nuevo_id(), "2024-03-10", claves["01"],
                         {linea("6011", "100.00", "0.00"), linea("4212", "0.00", "90.00")}))},
  };
  for (const auto& c : casos) EXPECT_EQ(falla(ids[0], c.datos), c.mensaje) << c.nombre;
  EXPECT_EQ(abiertos(3), "4");
  // No company filter here: the refused attempts left no voucher in the whole table.
  EXPECT_EQ(uno("SELECT count(*) FROM public.comprobantes"), "0");

  // Reasons of 5 and 500 characters after trimming are taken.
  ASSERT_TRUE(corregir(admin(), ids[0], correccion(" abcde ")).ok);
  ASSERT_TRUE(corregir(admin(), ids[1], correccion("  " + std::string(500, 'y') + " ")).ok);
  // An empty annex means none. It is stored as null, which the query below shows as "-".
  anexo_2["lineas"][1]["anexo"] = "";
  ASSERT_TRUE(corregir(admin(), ids[2], anexo_2).ok);
  // The voucher is looked up by number 3: it is the third accepted correction, and the refused
  // attempts used up no numbers.
  EXPECT_EQ(uno("SELECT string_agg(coalesce(p.anexo, '-'), ',' ORDER BY p.secuencia) FROM public.partidas p "
                "JOIN public.comprobantes c ON c.id = p.comprobante WHERE c.numero = 3 AND c.ruc = $1",
                std::string(ruc)),
            "P001,-");
  EXPECT_EQ(abiertos(3), "1");
  // An unknown id gets the same answer as a case already corrected.
  EXPECT_EQ(falla(nuevo_id(), correccion()), "El pendiente ya fue regularizado o no existe. Actualiza la bandeja");

  // Two assistants separate the two conditions: ana has the company but not the role, while luis
  // has neither.
  auto asistente = estacion("ana", "asistente");
  admin().ok("asignar_empresa", {{"ruc", ruc},
                                 {"id", uno("SELECT id::text FROM public.usuarios_sistema WHERE username = 'ana'")},
                                 {"permitir", true}});
  const auto negado = corregir(*asistente, ids[3], correccion());
  EXPECT_FALSE(negado.ok);
  EXPECT_EQ(Json::parse(negado.valor), "Solo un administrador o jefe puede regularizar");
  auto ajeno = estacion("luis", "asistente");
  // Access to the company is checked before the role, so luis does not get the answer ana got.
  EXPECT_EQ(Json::parse(corregir(*ajeno, ids[3], correccion()).valor), "Sin acceso a esta empresa");
  // The tray is filtered by company and not refused, so a user without access sees an empty list.
  EXPECT_EQ(ajeno->ok("bandeja_migracion"), Json::array());
  // Corrected cases remain in the tray: three corrected and one open make four.
  EXPECT_EQ(asistente->ok("bandeja_migracion").size(), 4u);
  EXPECT_EQ(abiertos(3), "1");
}

TEST_F(Pendientes, LaCampanaPoneLosPendientesPrimero) {
  // With no company chosen the figures tied to a period are null, meaning not applicable, while
  // plan is 0.
  const Json vacia = admin().ok("alertas_zulk", {{"ruc", nullptr}});
  EXPECT_EQ(vacia, Json({{"globales", Json::array()}, {"control", nullptr}, {"vencidas", nullptr},
                         {"observadas", nullptr}, {"plan", 0}}));
  EXPECT_EQ(admin().ok("alertas_zulk", {{"ruc", ruc}})["globales"], Json::array());

  guardar_casos(1, {nuevo_id(), nuevo_id()});
  // March's proposal has three observations and should ring. February's has only an empty document
  // list and should not.
  exigir(superusuario().ejecutar(
      "INSERT INTO public.sire_preliminares (ruc, ejercicio, mes, libro, propuesta) VALUES "
      "($1, 2024, 3, 'RCE', '{\"observaciones\": [{}, {}, {}]}'), ($1, 2024, 2, 'RVIE', '{\"documentos\": []}')",
      std::string(ruc)));
  // Two destination options and no rule: an account the chart screen must settle.
  hoja("6012", {{"mastercont", {{"pendiente", true}, {"opciones", Json::array({Json::object(), Json::object()})}}}});
  // One option alone is not counted, so only 6012 adds to the plan figure.
  hoja("6011", {{"mastercont", {{"pendiente", true}, {"opciones", Json::array({Json::object()})}}}});

  // A null exercise still gives the alerts and the chart count, but leaves the monthly figures
  // null.
  const Json sin_mes = admin().ok("alertas_zulk", {{"ruc", ruc}, {"ejercicio", nullptr}});
  EXPECT_EQ(sin_mes["plan"], 1);
  EXPECT_TRUE(sin_mes["vencidas"].is_null());
  const Json& g = sin_mes["globales"];
  ASSERT_EQ(g.size(), 2u) << g.dump();
  // The cases come first in the list, ahead of the proposal alert, and cantidad is the number of
  // open cases in January.
  EXPECT_EQ(g[0], Json({{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 1}, {"seccion", "pendientes"},
                        {"titulo", "Asientos por regularizar"}, {"libro", nullptr}, {"cantidad", 2},
                        {"empresa", "Empresa 20100000001"}}));
  EXPECT_EQ(g[1]["titulo"], "RCE · Filas de propuesta con observaciones");
  // The quantity counts the observations inside the proposal, not the proposals.
  EXPECT_EQ(g[1]["cantidad"], 3);

  const Json mes = admin().ok("alertas_zulk", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}});
  // Once a period is given, nothing overdue is 0 and no longer null.
  EXPECT_EQ(mes["vencidas"], 0);
  EXPECT_EQ(mes["observadas"], 0);
  EXPECT_EQ(mensaje(admin(), "alertas_zulk", {{"ruc", ruc}, {"ejercicio", 2030}, {"mes", 7}}),
            "El período no está disponible");
  // A closed month's proposal no longer rings.
  ASSERT_EQ(cerrar(3), "");
  // Only the January cases are left of the two alerts; March had no cases, so it could be closed.
  EXPECT_EQ(admin().ok("alertas_zulk", {{"ruc", ruc}})["globales"].size(), 1u);
}

}  // namespace
}  // namespace zulk::pruebas
