// The statement data (`estados_financieros`) and the 373 distribution (`guardar_intereses_373`)
// through the dispatcher on the real server.
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {
namespace {

// Widens the voucher fixture with deferred interest and loan accounts and with the rest of 2024's
// months. The helpers post vouchers, read the statements and save distributions; guardar hands
// back the raw reply, so each test decides whether success or refusal is right. Months of other
// years are opened by the tests that need them.
class Estados : public PruebaRegistro {
 protected:
  void SetUp() override {
    PruebaRegistro::SetUp();
    if (HasFatalFailure()) return;
    // Interest, loans and a second supplier account beside the fixture's chart.
    auto c = superusuario();
    // 3733 is left out of the chart, and a case of the distribution table further down names it as
    // a 373 account without movements.
    exigir(c.ejecutar("INSERT INTO empresa_" + std::string(ruc) +
                      ".plan_cuentas (codigo, descripcion, tipo) VALUES ('37', 'Activo diferido', 'Cuenta'), "
                      "('373', 'Intereses diferidos', 'Subcuenta'), ('3731', 'Intereses no devengados', 'Divisionaria'), "
                      "('3732', 'Intereses por leasing', 'Divisionaria'), ('45', 'Obligaciones', 'Cuenta'), "
                      "('451', 'Préstamos', 'Subcuenta'), ('4511', 'Préstamos bancarios', 'Divisionaria'), "
                      "('4512', 'Préstamos de terceros', 'Divisionaria'), ('4213', 'Letras', 'Divisionaria')"));
    // The base fixture has already opened January to March.
    for (int mes = 4; mes <= 12; ++mes) admin().ok("abrir_periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}});
  }

  Json estados(int anio, int mes, Equipo* e = nullptr) {
    return (e ? *e : admin()).ok("estados_financieros", {{"ruc", ruc}, {"ejercicio", anio}, {"mes", mes}});
  }

  // The month is read from the date, so period and date agree: "2024-11-03" gives "11", then 11.
  // The year is not derived, and a date in 2025 needs anio passed as 2025 too. Returns the
  // voucher's id for later updates.
  std::string asiento(const std::string& fecha, Json lineas, int anio = 2024) {
    Json datos = solicitud(nuevo_id(), fecha, claves["01"], std::move(lineas));
    auto c = contabilizar(admin(), datos, std::stoi(fecha.substr(5, 2)), ruc, anio);
    EXPECT_TRUE(c.ok) << c.valor;
    return datos["id"];
  }

  // anterior is the distribution the caller believes is stored, with an empty list for none; the
  // server compares it with the stored one before saving. The year is fixed at 2024.
  Contestacion guardar(Json anterior, Json distribucion, int mes = 3, Equipo* e = nullptr) {
    return (e ? *e : admin())
        .llamar("guardar_intereses_373", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}, {"anterior", anterior},
                                          {"distribucion", distribucion}});
  }

  // An empty column reads as the text "null", which callers compare directly or parse as JSON.
  std::string guardada(int mes = 3) {
    return uno("SELECT coalesce(intereses_373::text, 'null') FROM public.periodos WHERE ruc = $1 AND ejercicio = 2024 "
               "AND mes = $2",
               std::string(ruc), mes);
  }

  // Loans of 1,000.00 and 200.00 whose interest (100.00 and 10.00) sits in 3731 and 3732:
  // 4511 owes 800.00, 4512 400.00; and supplier credit of 500.00.
  void prestamo() {
    // The interest is booked in February and the cut is taken in March, so the balances the
    // distributions are checked against have to accumulate earlier months. 4511 reaches 800.00 as
    // 600.00 here plus 200.00 in the next voucher.
    asiento("2024-02-10", {linea("1041", "900.00", "0.00"), linea("3731", "100.00", "0.00"),
                           linea("4511", "0.00", "600.00"), linea("4512", "0.00", "400.00")});
    asiento("2024-02-11", {linea("1041", "190.00", "0.00"), linea("3732", "10.00", "0.00"), linea("4511", "0.00", "200.00")});
    asiento("2024-03-05", {linea("6011", "500.00", "0.00"), linea("4212", "0.00", "500.00")});
  }
};

// A row with just the four required keys. Rows that split the debt by maturity add three more,
// built by partida in the table test.
Json fila(const std::string& cuenta, const std::string& deuda, const std::string& rubro, const std::string& importe) {
  return {{"cuenta", cuenta}, {"deuda", deuda}, {"rubro", rubro}, {"importe", importe}};
}

// Null for an account that is not listed, so a missing account fails the comparison in the test
// instead of reading past the end.
Json meses_de(const Json& cuentas, const std::string& cuenta) {
  for (const auto& c : cuentas)
    if (c["cuenta"] == cuenta) return c["meses"];
  return nullptr;
}

TEST_F(Estados, CorteEnMarzoLlevaElAnioHastaElMesYElAnteriorConMovimientos) {
  for (int mes = 1; mes <= 6; ++mes) admin().ok("abrir_periodo", {{"ruc", ruc}, {"ejercicio", 2025}, {"mes", mes}});
  // The movements surround the cut of March 2025. November 2024 has two vouchers, 20.00 and 1.50,
  // that must come back as a single 21.50; the 99.00 of April 2025 lies after the cut and must not
  // appear.
  asiento("2024-02-10", {linea("1011", "10.00", "0.00"), linea("7011", "0.00", "10.00")});
  asiento("2024-11-03", {linea("1011", "20.00", "0.00"), linea("7011", "0.00", "20.00")});
  asiento("2024-11-20", {linea("1011", "1.50", "0.00"), linea("7011", "0.00", "1.50")});
  asiento("2025-01-15", {linea("6011", "30.00", "0.00"), linea("1011", "0.00", "30.00")}, 2025);
  asiento("2025-03-31", {linea("1011", "40.00", "0.00"), linea("7011", "0.00", "40.00")}, 2025);
  asiento("2025-04-01", {linea("1011", "99.00", "0.00"), linea("7011", "0.00", "99.00")}, 2025);

  const Json r = estados(2025, 3);
  EXPECT_EQ(r["moneda"], "PEN");
  EXPECT_EQ(r["inicial"], 2024);
  EXPECT_EQ(r["intereses373"], Json::object());
  EXPECT_EQ(r["origenFinanciero"], nullptr);
  // Of the whole chart, just the accounts with movements come back, in code order: 1011, 6011 and
  // 7011.
  ASSERT_EQ(r["cuentas"].size(), 3u) << r.dump();
  EXPECT_EQ(r["cuentas"][0]["cuenta"], "1011");
  EXPECT_EQ(r["cuentas"][2]["cuenta"], "7011");
  EXPECT_EQ(r["cuentas"][0]["descripcion"], "Caja MN");
  EXPECT_EQ(r["cuentas"][0]["ausente"], false);
  // November 2024 is present although the cut is in March: the earlier year is given whole, the
  // year of the cut up to its month. Months without movements have no entry rather than a zero
  // one.
  EXPECT_EQ(meses_de(r["cuentas"], "1011"),
            Json::parse(R"([{"anio":2024,"mes":2,"debe":"10.00","haber":"0.00"},
                            {"anio":2024,"mes":11,"debe":"21.50","haber":"0.00"},
                            {"anio":2025,"mes":1,"debe":"0.00","haber":"30.00"},
                            {"anio":2025,"mes":3,"debe":"40.00","haber":"0.00"}])"));
  EXPECT_EQ(meses_de(r["cuentas"], "6011"), Json::parse(R"([{"anio":2025,"mes":1,"debe":"30.00","haber":"0.00"}])"));
  // One summary per month present, in no promised order.
  std::set<std::pair<int, int>> meses;
  for (const auto& c : r["conciliaciones"]) {
    meses.insert({c["anio"].get<int>(), c["mes"].get<int>()});
    EXPECT_EQ(c["pendientes"], 0);
    EXPECT_EQ(c["ultimoAmarre"], nullptr);
  }
  EXPECT_EQ(meses, (std::set<std::pair<int, int>>{{2024, 2}, {2024, 11}, {2025, 1}, {2025, 3}}));
  // The set above would swallow a month listed twice; the size check catches that.
  EXPECT_EQ(r["conciliaciones"].size(), 4u);
}

TEST_F(Estados, EmpresaSinComprobantesNoNecesitaPeriodos) {
  // No period exists for 2030 or 2029, and the statements are still answered. inicial stays at
  // 2024 instead of following the year asked for.
  const Json r = estados(2030, 7);
  EXPECT_EQ(r, Json::parse(R"({"moneda":"PEN","inicial":2024,"intereses373":{},"origenFinanciero":null,
                               "conciliaciones":[],"cuentas":[]})"));
  // Reading must leave no trace: neither the year asked for nor the one before it gets periods as
  // a side effect.
  EXPECT_EQ(uno("SELECT count(*) FROM public.periodos WHERE ruc = $1 AND ejercicio IN (2029, 2030)", std::string(ruc)), "0");
}

TEST_F(Estados, CuentaAusenteTomaLaDescripcionDeSusLineas) {
  asiento("2024-01-10", {linea("6012", "5.00", "0.00"), linea("1011", "0.00", "5.00")});
  asiento("2024-03-10", {linea("6012", "7.00", "0.00"), linea("1011", "0.00", "7.00")});
  auto c = superusuario();
  // January's line gets "Zapatos" and March's "Arena". The expected answer is the earlier one,
  // which also sorts last, so picking the latest line or the alphabetically first text would give
  // "Arena" and fail.
  exigir(c.ejecutar("UPDATE public.partidas SET descripcion = 'Zapatos' WHERE cuenta = '6012' AND comprobante IN "
                    "(SELECT id FROM public.comprobantes WHERE mes = 1)"));
  exigir(c.ejecutar("UPDATE public.partidas SET descripcion = 'Arena' WHERE cuenta = '6012' AND comprobante IN "
                    "(SELECT id FROM public.comprobantes WHERE mes = 3)"));
  // The account is removed after posting, so the partidas stay behind with a code the chart no
  // longer has. With no sheet left, configuracion is expected to be null.
  exigir(c.ejecutar("DELETE FROM empresa_" + std::string(ruc) + ".plan_cuentas WHERE codigo = '6012'"));
  const Json r = estados(2024, 3);
  // Returns once 6012 is found and checked. Falling out of the loop means the account was not
  // listed, and the failure after it keeps that from passing unnoticed.
  for (const auto& k : r["cuentas"])
    if (k["cuenta"] == "6012") {
      EXPECT_EQ(k["ausente"], true);
      EXPECT_EQ(k["configuracion"], nullptr);
      EXPECT_EQ(k["descripcion"], "Zapatos");
      return;
    }
  ADD_FAILURE() << r.dump();
}

TEST_F(Estados, SinAccesoYPeriodosFueraDeRango) {
  // One value beyond each end of the month range, 0 and 13, and of the year range, 0 and 10000;
  // the same message is expected for the four.
  struct Caso {
    int anio, mes;
  } casos[] = {{2024, 0}, {2024, 13}, {0, 3}, {10000, 3}};
  for (const auto& c : casos)
    EXPECT_EQ(mensaje(admin(), "estados_financieros", {{"ruc", ruc}, {"ejercicio", c.anio}, {"mes", c.mes}}),
              "Período inválido")
        << c.anio << "-" << c.mes;
  auto asistente = estacion("ana", "asistente");
  EXPECT_EQ(mensaje(*asistente, "estados_financieros", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}}),
            "Sin acceso a esta empresa");
  // An administrator may save an empty list over nothing, as RechazosAntesDeLasFilas shows, so the
  // refusal here comes from the role and not from the data.
  EXPECT_EQ(mensaje(*asistente, "guardar_intereses_373",
                    {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"anterior", Json::array()},
                     {"distribucion", Json::array()}}),
            "Se requiere una cuenta administradora");
}

TEST_F(Estados, DistribucionesPorAnioGuionMesYElReferenteDelAnio) {
  for (int mes = 1; mes <= 12; ++mes) admin().ok("abrir_periodo", {{"ruc", ruc}, {"ejercicio", 2025}, {"mes", mes}});
  // Leaves 3731 with a debit balance of 100.00 and 4511 owing 1000.00, which the single row of
  // 100.00 below matches.
  asiento("2025-03-10", {linea("1041", "900.00", "0.00"), linea("3731", "100.00", "0.00"), linea("4511", "0.00", "1000.00")}, 2025);
  const Json filas = Json::array({fila("3731", "4511", "P01", "100.00")});
  // Calls the dispatcher directly because guardar is tied to 2024.
  auto r = admin().llamar("guardar_intereses_373", {{"ruc", ruc}, {"ejercicio", 2025}, {"mes", 3}, {"anterior", Json::array()},
                                                    {"distribucion", filas}});
  ASSERT_TRUE(r.ok) << r.valor;
  // Stored by hand: December of the year before counts, April of the year does not.
  auto c = superusuario();
  // [1] and [2] are not valid distributions, just marks that tell which month was read. Writing
  // them by SQL skips the checks of the command.
  exigir(c.ejecutar("UPDATE public.periodos SET intereses_373 = CASE WHEN ejercicio = 2024 THEN '[1]'::jsonb ELSE '[2]' END "
                    "WHERE ruc = $1 AND ((ejercicio = 2024 AND mes = 12) OR (ejercicio = 2025 AND mes = 4))",
                    std::string(ruc)));
  // The reference sits in November, after the March cut, and must be found all the same: it
  // belongs to the year, unlike the distributions, which stop at the month of the cut.
  exigir(c.ejecutar("UPDATE public.periodos SET referencia_financiera = '{\"ejercicio\": 2025}' WHERE ruc = $1 AND ejercicio = 2025 "
                    "AND mes = 11",
                    std::string(ruc)));
  const Json e = estados(2025, 3);
  // The month in the key has no leading zero: "2025-3", not "2025-03". April's [2] is absent
  // because it is later than the cut.
  EXPECT_EQ(e["intereses373"], (Json{{"2025-3", filas}, {"2024-12", Json::array({1})}}));
  EXPECT_EQ(e["origenFinanciero"], (Json{{"ejercicio", 2025}}));
  EXPECT_EQ(estados(2024, 12)["origenFinanciero"], nullptr);
  // One reference a year: a second row of the same year is refused by the index.
  EXPECT_FALSE(c.ejecutar("UPDATE public.periodos SET referencia_financiera = '{}' WHERE ruc = $1 AND ejercicio = 2025 "
                          "AND mes = 12",
                          std::string(ruc)));
}

TEST_F(Estados, ConciliacionesCuentanPendientesYElUltimoAmarre) {
  // In mensual mode the purchase below can be posted without destination lines, which leaves
  // something pending in February.
  hoja("6011", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}, {"modoDestino", "mensual"}});
  const std::string origen =
      asiento("2024-02-10", {linea("6011", "100.00", "0.00"), linea("4212", "0.00", "100.00")});
  asiento("2024-03-10", {linea("1011", "5.00", "0.00"), linea("7011", "0.00", "5.00")});
  // A later voucher that records itself as the destination of the February purchase.
  const std::string destino = asiento("2024-04-20", {linea("1011", "1.00", "0.00"), linea("7011", "0.00", "1.00")});
  auto c = superusuario();
  // The request is merged with ||, so its other keys stay. The link names the purchase by id and
  // repeats its base, accounts and full amount, 100.00.
  exigir(c.ejecutar("UPDATE public.comprobantes SET solicitud = solicitud || jsonb_build_object('enlacesDestino', "
                    "jsonb_build_array(jsonb_build_object('origen', $2::text, 'base', '6011', 'cargo', '901', "
                    "'abono', '791', 'importe', '100.00'))) WHERE id = $1::uuid",
                    destino, origen));
  const Json r = estados(2024, 3);
  // Keyed by month because the summaries come in no fixed order; the month is enough as a key
  // since the vouchers are all of 2024.
  std::map<int, Json> por_mes;
  for (const auto& k : r["conciliaciones"]) por_mes[k["mes"].get<int>()] = k;
  ASSERT_EQ(por_mes.size(), 2u) << r.dump();
  EXPECT_GT(por_mes[2]["pendientes"].get<int>(), 0);
  // The date is that of the April voucher holding the link, even though the cut asked for is
  // March; April itself gets no summary. March has no line on an account with a rule, so it has
  // neither pending amounts nor a date.
  EXPECT_EQ(por_mes[2]["ultimoAmarre"], "2024-04-20");
  EXPECT_EQ(por_mes[3]["pendientes"], 0);
  EXPECT_EQ(por_mes[3]["ultimoAmarre"], nullptr);
}

// Runs a table of distributions against the balances left by prestamo. Accepted cases replace the
// stored distribution, and each refused one must leave it as it was, so the table is a sequence
// and not a set of independent checks.
TEST_F(Estados, GuardarDistribucionSegunLosSaldos) {
  prestamo();
  const Json vacio = Json::array();
  struct Caso {
    const char* nombre;
    Json distribucion;
    const char* mensaje;  // nullptr: accepted
  };
  // Amounts that do not fit the books. A 373 account that is listed must be distributed in full:
  // 60.00 + 40.00 covers the 100.00 of 3731, 60.00 alone does not. Repeating the same account and
  // debt is refused even when the sum is right, and so is a debt without enough credit balance,
  // like 4213. 3732 may be left out altogether.
  const char* saldos = "La distribución no coincide con los saldos. Actualiza y revisa el corte.";
  // Rows refused by their shape, before any balance matters: amounts must be positive text with at
  // most two decimals and thirty integer digits. The thirty-digit case passes this check and fails
  // on the balances; thirty-one digits fail here.
  const char* forma = "Revisa las cuentas, rubros e importes de intereses diferidos";
  // The three maturity fields go together or not at all, must be amounts, and are not accepted
  // with P03.
  const char* plazos = "Revisa los importes por vencimiento";
  // Interest is compared with debt on each side of the split. With bruto 800.00 and deudaLarga
  // 750.00, the short debt is 50.00; with interesLargo 0.00 the short interest is the whole
  // 100.00, so the row is refused.
  const char* tramo = "Los intereses superan la deuda de su tramo";
  // Builds a row on 3731 and 4511 split by maturity. bruto has to equal the balance of 4511,
  // 800.00, which is why the case with 700.00 is refused. The short part is what remains: 60.00
  // with 300.00 and 30.00 long leaves 500.00 of debt and 30.00 of interest.
  auto partida = [](const char* importe, const char* bruto, const char* larga, const char* interes, const char* rubro = "P01") {
    return Json{{"cuenta", "3731"}, {"deuda", "4511"}, {"rubro", rubro}, {"importe", importe},
                {"bruto", bruto}, {"deudaLarga", larga}, {"interesLargo", interes}};
  };
  // Wraps one row in an explicit array, since the command takes a list even for a single row.
  auto una = [](Json f) { return Json::array({std::move(f)}); };
  // When two rules are broken at once, the expected message also fixes the order of the checks. A
  // debt split by maturity takes a single row: adding 3732 on 4511 is refused, while the same
  // 10.00 on 4512 is accepted.
  const Caso casos[] = {
      {"60 + 40 en dos deudas", Json::array({fila("3731", "4511", "P01", "60.00"), fila("3731", "4512", "P01", "40.00")}), nullptr},
      {"la misma deuda dos veces", Json::array({fila("3731", "4511", "P01", "60.00"), fila("3731", "4511", "P01", "40.00")}), saldos},
      {"60 solos", una(fila("3731", "4511", "P01", "60.00")), saldos},
      {"más que el saldo acreedor de la deuda", una(fila("3731", "4213", "P02", "100.00")), saldos},
      {"rubro P03 sin vencimientos", una(fila("3731", "4512", "P03", "100.00")), nullptr},
      {"cuenta 373 sin movimientos", una(fila("3733", "4511", "P01", "10.00")), saldos},
      {"treinta cifras", una(fila("3731", "4511", "P01", "123456789012345678901234567890.99")), saldos},
      {"cero", una(fila("3731", "4511", "P01", "0")), forma},
      {"cero con decimales", una(fila("3731", "4511", "P01", "0.00")), forma},
      {"tres decimales", una(fila("3731", "4511", "P01", "100.000")), forma},
      {"treinta y una cifras", una(fila("3731", "4511", "P01", "1234567890123456789012345678901")), forma},
      {"importe como número", una({{"cuenta", "3731"}, {"deuda", "4511"}, {"rubro", "P01"}, {"importe", 100}}), forma},
      {"clave desconocida", una({{"cuenta", "3731"}, {"deuda", "4511"}, {"rubro", "P01"}, {"importe", "100.00"}, {"nota", "x"}}), forma},
      {"sin rubro", una({{"cuenta", "3731"}, {"deuda", "4511"}, {"importe", "100.00"}}), forma},
      {"deuda 373", una(fila("3731", "3732", "P01", "100.00")), forma},
      {"cuenta que no es 373", una(fila("3741", "4511", "P01", "100.00")), forma},
      {"rubro de activo", una(fila("3731", "4511", "A01", "100.00")), forma},
      {"fila que no es objeto", Json::array({"3731"}), forma},
      {"vencimientos en P03", una(partida("100.00", "800.00", "0.00", "0.00", "P03")), plazos},
      {"vencimientos incompletos", una({{"cuenta", "3731"}, {"deuda", "4511"}, {"rubro", "P01"}, {"importe", "100.00"}, {"bruto", "800.00"}}), plazos},
      {"vencimiento que no es importe", una(partida("100.00", "800.00", "10", "1,5")), plazos},
      {"interés largo mayor que la deuda larga", una(partida("100.00", "800.00", "10.00", "20.00")), tramo},
      {"interés corto mayor que la deuda corta", una(partida("100.00", "800.00", "750.00", "0.00")), tramo},
      // The split row is checked before the next row's form.
      {"tramo antes que la forma de la fila siguiente",
       Json::array({partida("100.00", "800.00", "10.00", "20.00"), fila("3731", "4512", "P01", "0")}), tramo},
      {"bruto distinto del saldo", una(partida("100.00", "700.00", "300.00", "40.00")), saldos},
      {"vencimientos en una de dos deudas",
       Json::array({partida("60.00", "800.00", "300.00", "30.00"), fila("3731", "4512", "P01", "40.00")}), nullptr},
      {"vencimientos de una deuda con dos filas",
       Json::array({partida("100.00", "800.00", "300.00", "30.00"), fila("3732", "4511", "P01", "10.00")}), saldos},
      {"dos cuentas 373 sobre deudas distintas",
       Json::array({partida("100.00", "800.00", "300.00", "30.00"), fila("3732", "4512", "P01", "10.00")}), nullptr},
      {"distribución que no es lista", Json::object({{"cuenta", "3731"}}), "Distribución inválida"},
  };
  // The stored distribution as text, carried from one case to the next; "null" means that nothing
  // is saved yet.
  std::string anterior = "null";
  for (const auto& c : casos) {
    // Sends back what is stored at that moment, so no case is refused as stale and the message
    // seen comes from the distribution itself.
    auto r = guardar(anterior == "null" ? vacio : Json::parse(anterior), c.distribucion);
    if (!c.mensaje) {
      EXPECT_TRUE(r.ok) << c.nombre << ": " << r.valor;
      EXPECT_EQ(Json::parse(guardada()), c.distribucion) << c.nombre;
      anterior = guardada();
      continue;
    }
    EXPECT_FALSE(r.ok) << c.nombre;
    // The refusal arrives as a JSON string, so it is parsed before being compared with the plain
    // text.
    EXPECT_EQ(Json::parse(r.valor), c.mensaje) << c.nombre;
    EXPECT_EQ(guardada(), anterior) << c.nombre << ": the stored distribution stays";
  }
}

TEST_F(Estados, RechazosAntesDeLasFilas) {
  prestamo();
  const Json filas = Json::array({fila("3731", "4511", "P01", "60.00"), fila("3731", "4512", "P01", "40.00")});
  ASSERT_TRUE(guardar(Json::array(), filas).ok);
  // Stale, then no period: the period comes first.
  EXPECT_EQ(Json::parse(guardar(Json::array(), Json::array()).valor),
            "Otra sesión modificó la distribución. Actualiza el estado financiero.");
  // With a distribution stored, a null anterior counts as stale too; it does not work as a way to
  // skip the comparison.
  EXPECT_EQ(Json::parse(guardar(nullptr, filas).valor),
            "Otra sesión modificó la distribución. Actualiza el estado financiero.");
  // The distribution "x" is invalid as well, so the message shows that the missing period is
  // reported before the content is looked at.
  auto sin_periodo = admin().llamar("guardar_intereses_373", {{"ruc", ruc}, {"ejercicio", 2031}, {"mes", 3},
                                                              {"anterior", Json::array()}, {"distribucion", "x"}});
  EXPECT_EQ(Json::parse(sin_periodo.valor), "Abre el período antes de clasificar los intereses");
  // The stale check compares JSON values, not texts: another key order is the same distribution.
  Json reordenado = Json::array();
  for (const auto& f : filas) reordenado.push_back({{"importe", f["importe"]}, {"rubro", f["rubro"]}, {"deuda", f["deuda"]}, {"cuenta", f["cuenta"]}});
  // The distribution is wrong on purpose: getting "Distribución inválida" instead of the stale
  // message proves that reordenado passed the comparison, and nothing is saved on the way.
  EXPECT_EQ(Json::parse(guardar(reordenado, "no es lista").valor), "Distribución inválida");
  EXPECT_EQ(Json::parse(guardada()), filas);
  // An empty list removes it.
  ASSERT_TRUE(guardar(filas, Json::array()).ok);
  EXPECT_EQ(guardada(), "null");
  // Removing what is already absent is accepted and changes nothing.
  ASSERT_TRUE(guardar(Json::array(), Json::array()).ok);
  EXPECT_EQ(guardada(), "null");
}

TEST_F(Estados, DosAdministradoresALaVez) {
  prestamo();
  auto otro = estacion("beatriz", "administrador");
  // Both distributions add up to the 100.00 of 3731 and stay within the debts, so each would be
  // accepted alone and just the stale check can refuse one.
  const Json a = Json::array({fila("3731", "4511", "P01", "60.00"), fila("3731", "4512", "P01", "40.00")});
  const Json b = Json::array({fila("3731", "4511", "P01", "70.00"), fila("3731", "4512", "P01", "30.00")});
  // Both wait on the period row; whichever comes second compares against the first one's save.
  auto bloqueo = superusuario();
  // The row lock lasts until this session commits, so the transaction must be open before the
  // SELECT ... FOR UPDATE; outside one, the lock would go as soon as the statement ended.
  exigir(bloqueo.ejecutar("BEGIN"));
  exigir(bloqueo.ejecutar("SELECT FROM public.periodos WHERE ruc = $1 AND ejercicio = 2024 AND mes = 3 FOR UPDATE",
                          std::string(ruc)));
  // Each thread writes its own reply, and both are read after the joins, so they need no mutex.
  Contestacion ra, rb;
  std::thread ha([&] { ra = guardar(Json::array(), a); });
  std::thread hb([&] { rb = guardar(Json::array(), b, 3, otro.get()); });
  // Both sessions are waiting on the lock before it goes.
  for (int i = 0; i < 500 && uno("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND query LIKE "
                                 "'%guardar_intereses_373%'") != "2";
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Released before the joins: both threads wait for this lock, and joining first would hang the
  // test. The wait above gives up after 500 rounds of 10 ms, about five seconds plus the queries,
  // and the commit then goes ahead anyway.
  exigir(bloqueo.ejecutar("COMMIT"));
  ha.join();
  hb.join();
  // Exactly one may succeed, but which one depends on who gets the row first, so the checks below
  // follow the winner instead of naming it.
  ASSERT_NE(ra.ok, rb.ok) << ra.valor << " / " << rb.valor;
  const Contestacion& perdedor = ra.ok ? rb : ra;
  EXPECT_EQ(Json::parse(perdedor.valor), "Otra sesión modificó la distribución. Actualiza el estado financiero.");
  EXPECT_EQ(Json::parse(guardada()), ra.ok ? a : b);
}

}  // namespace
}  // namespace zulk::pruebas
