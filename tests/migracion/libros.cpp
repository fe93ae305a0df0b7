// The books reader: lines and their sides, header statuses and journals, dates, opening
// inventories, the chart and third parties of a year, and the findings each one leaves.
#include "migracion/libros.hpp"

#include <gtest/gtest.h>

#include "migracion/ayudas.hpp"
#include "migracion/importes.hpp"
#include "migracion/json_datos.hpp"

namespace zulk::migracion {
namespace {

using namespace pruebas;

// leer_importe returns whole cents or an error text. Both are turned into a string, so one column
// holds either: 150.00 becomes 15000 and 0.05 becomes 5.
TEST(Importes, SoloPuntoYDosDecimales) {
  // A text without a point is told apart from one that has a point but breaks the form. The form
  // is one to twelve digits, a point and two digits: twelve nines before the point pass, thirteen
  // digits do not. Signs, spaces and commas are refused.
  const std::pair<const char*, std::string> casos[] = {
      {"150.00", "15000"},
      {"0.05", "5"},
      {"999999999999.99", "99999999999999"},
      {"150", "Importe sin decimales."},
      {"", "Importe sin decimales."},
      {"1.5", "Importe inválido."},
      {"+1.00", "Importe inválido."},
      {"-1.00", "Importe inválido."},
      {"1.2.3", "Importe inválido."},
      {"1.00.", "Importe inválido."},
      {".50", "Importe inválido."},
      {"1234567890123.00", "Importe inválido."},
      {" 1.00", "Importe inválido."},
      {"1,00.00", "Importe inválido."},
  };
  for (const auto& [texto, esperado] : casos) {
    const auto r = leer_importe(texto);
    EXPECT_EQ(r ? std::to_string(*r) : r.error(), esperado) << texto;
  }
  EXPECT_EQ(texto_importe(5), "0.05");
  EXPECT_EQ(texto_importe(15000), "150.00");
  // Less than one unit below zero: the whole part is 0 and cannot carry the sign, so it has to be
  // written separately.
  EXPECT_EQ(texto_importe(-5), "-0.05");
}

// A blank side is debit and H is credit, and a negative amount moves to the opposite side as a
// positive one. So -150.00 with H ends as 150.00 of debit. D is not accepted as a side.
TEST(Libros, ElSignoYElLadoDecidenDebeOHaber) {
  const struct {
    std::string sol, dh;
    std::string esperado;  // debe/haber, or the error
  } casos[] = {
      {"150.00", "", "150.00/0.00"},   {"-150.00", "H", "150.00/0.00"}, {"150.00", "H", "0.00/150.00"},
      {"-150.00", "", "0.00/150.00"},  {"150.00", "D", "Lado desconocido"}, {"150", "", "Importe sin decimales."},
      {"--150.00", "", "Importe inválido."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.sol + " " + c.dh);
    auto a = anio_base();
    a.cabeceras = {{.codigo = "A1", .docfecha = "20240115"}};
    a.lineas = {{.codigo = "A1", .cuenta = "1011", .sol = c.sol, .dh = c.dh}};
    const auto l = leer_anios({a});
    // A bad side or amount ends the read with an error instead of leaving a finding, so there is
    // no voucher to look at.
    if (!l.resultado) {
      EXPECT_EQ(l.error(), c.esperado);
      continue;
    }
    ASSERT_EQ(l.copia.asientos.size(), 1u);
    const Linea& linea = l.copia.asientos[0].lineas.at(0);
    EXPECT_EQ(texto_importe(linea.debe) + "/" + texto_importe(linea.haber), c.esperado);
    // The source text is kept with its sign even when the amount has changed sides.
    EXPECT_EQ(linea.detalleMigrado.sol, c.sol);
    // hallazgo gives "-" when the finding is absent, so this asks for the notice exactly when the
    // amount starts with a minus.
    EXPECT_EQ(hallazgo(l.copia.avisos, "Partidas negativas trasladadas al lado opuesto") != "-", c.sol[0] == '-');
  }
}

// Status 1 passes with a known journal. Status 4 passes only for CJA and leaves a notice, and
// status 2 is left out with a notice only for VTA without lines. The other combinations here
// block. Journal codes are case sensitive: vta is unknown.
TEST(Libros, EstadoYTareaDeLaCabecera) {
  const struct {
    std::string estado, tarea;
    bool con_lineas;
    std::string grupo, mensaje;  // where the header went: "asiento" or the finding
  } casos[] = {
      {"1", "VTA", true, "asiento", ""},
      {"1", "LD", true, "asiento", ""},
      {"4", "CJA", true, "avisos", "Movimientos de caja vinculados de estado 4 incluidos por separado"},
      {"4", "VTA", true, "bloqueos", "Cabecera con estado desconocido"},
      {"2", "VTA", false, "avisos", "Ventas de estado 2 sin partidas excluidas"},
      {"2", "VTA", true, "bloqueos", "Cabecera con estado desconocido"},
      {"3", "DIA", true, "bloqueos", "Cabecera con estado desconocido"},
      {"1", "XYZ", true, "bloqueos", "Subdiario desconocido"},
      {"1", "vta", true, "bloqueos", "Subdiario desconocido"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.estado + " " + c.tarea);
    auto a = anio_base();
    a.cabeceras = {{.codigo = "A1", .tarea = c.tarea, .asiento = "7", .mes = "3", .estado = c.estado,
                    .docfecha = "20240310"}};
    if (c.con_lineas)
      a.lineas = {{.codigo = "A1", .cuenta = "1011", .sol = "10.00"}, {.codigo = "A1", .cuenta = "7011", .sol = "10.00", .dh = "H"}};
    const auto l = leer_anios({a});
    // A blocking finding does not fail the read; it is gathered for the preview, and the header is
    // left out of the vouchers.
    ASSERT_TRUE(l.resultado) << l.error();
    const bool paso = !l.copia.asientos.empty();
    // Of the two notices, the cash one still becomes a voucher because it has lines, while the
    // sale of status 2 does not.
    EXPECT_EQ(paso, c.grupo != "bloqueos" && c.con_lineas);
    if (c.grupo != "asiento") {
      // The text is the number of findings, then the examples: month, journal with entry number,
      // and code. Here that is "1: 2024-03 · CJA 7 · A1" for the cash header.
      EXPECT_EQ(hallazgo(c.grupo == "avisos" ? l.copia.avisos : l.copia.bloqueos, c.mensaje),
                "1: 2024-03 · " + c.tarea + " 7 · A1");
    }
    // A skipped header's lines are gone with it: none is left without a header.
    EXPECT_EQ(hallazgo(l.copia.bloqueos, "Partidas sin cabecera"), "-");
  }
}

// The accounting month rules. The document's date is kept if it falls in that month and year;
// otherwise the voucher takes the month's last day. A March document in April 2021 gives
// 2021-04-30, and February ends on the 29th in 2024 and on the 28th in 2023. December 2020 in
// December 2021 shows that the year counts too.
TEST(Libros, LaFechaDocumentalDaLaFechaDelAsiento) {
  const struct {
    std::string docfecha, mes;
    int anio;
    std::string esperado;  // the voucher's date, or the finding
  } casos[] = {
      {"20210315", "3", 2021, "2021-03-15"},
      {"20210315", "4", 2021, "2021-04-30 fuera"},
      {"20240315", "2", 2024, "2024-02-29 fuera"},
      {"20230315", "2", 2023, "2023-02-28 fuera"},
      {"20201231", "12", 2021, "2021-12-31 fuera"},
      {"2021031", "3", 2021, "inválida"},
      {"20210230", "2", 2021, "inválida"},
      {"", "3", 2021, "inválida"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.docfecha + " " + c.mes);
    auto a = anio_base(c.anio);
    a.cabeceras = {{.codigo = "A1", .mes = c.mes, .docfecha = c.docfecha}};
    a.lineas = {{.codigo = "A1", .cuenta = "1011", .sol = "5.00"}, {.codigo = "A1", .cuenta = "6011", .sol = "5.00", .dh = "H"}};
    const auto l = leer_anios({a});
    ASSERT_TRUE(l.resultado) << l.error();
    // A date that cannot be read blocks its header but lets the read go on. The first check makes
    // sure that only the rows marked as invalid end up here.
    if (l.copia.asientos.empty()) {
      EXPECT_EQ("inválida", c.esperado);
      EXPECT_NE(hallazgo(l.copia.bloqueos, "Fecha documental inválida"), "-");
      continue;
    }
    const bool fuera =
        hallazgo(l.copia.avisos, "Fecha documental fuera del período. Se usará el último día del mes contable") != "-";
    EXPECT_EQ(texto_fecha(l.copia.asientos[0].fecha) + (fuera ? " fuera" : ""), c.esperado);
  }
  // MES ends the year's read when it is not a month.
  for (const auto& [mes, error] : std::vector<std::pair<std::string, std::string>>{
           {"13", "Mes inválido"}, {"0", "Mes inválido"}, {"x", "invalid digit found in string"},
           {"", "cannot parse integer from empty string"}}) {
    auto a = anio_base();
    // A month out of 1 to 12 and a text that is not a number fail with different messages, and the
    // messages are compared word for word. Unlike a bad date, either one stops the read.
    a.cabeceras = {{.codigo = "A1", .mes = mes, .docfecha = "20240110"}};
    EXPECT_EQ(leer_anios({a}).error(), error) << mes;
  }
}

// The INV headers of one month become a single voucher that keeps each source header. These come
// after the ordinary vouchers and in month order, so the sale is first, January second and March
// third, although I1 opens the file.
TEST(Libros, InventariosDeUnMesSeConsolidanEnUnAsiento) {
  auto a = anio_base();
  a.cabeceras = {{.codigo = "I1", .tarea = "INV", .asiento = "1", .mes = "3", .glosa = ""},
                 {.codigo = "V1", .tarea = "VTA", .asiento = "2", .mes = "3", .docfecha = "20240305"},
                 {.codigo = "I2", .tarea = "INV", .asiento = "3", .mes = "3"},
                 {.codigo = "I3", .tarea = "INV", .asiento = "4", .mes = "1"}};
  // I1 has 100.00 of debit and 40.00 of credit, and I2 has 60.00 of credit: neither balances
  // alone, but the March voucher does. Their lines are interleaved on purpose, so they have to be
  // gathered by code and not by position.
  a.lineas = {{.codigo = "I1", .cuenta = "1011", .sol = "100.00"},
              {.codigo = "I2", .cuenta = "4212", .sol = "60.00", .dh = "H"},
              {.codigo = "I1", .cuenta = "4212", .sol = "40.00", .dh = "H"},
              {.codigo = "V1", .cuenta = "1011", .sol = "8.00"},
              {.codigo = "V1", .cuenta = "7011", .sol = "8.00", .dh = "H"},
              {.codigo = "I3", .cuenta = "1011", .sol = "1.00"},
              {.codigo = "I3", .cuenta = "4212", .sol = "1.00", .dh = "H"}};
  const auto l = leer_anios({a});
  ASSERT_TRUE(l.resultado) << l.error();
  ASSERT_EQ(l.copia.asientos.size(), 3u);
  EXPECT_EQ(l.copia.asientos[0].subdiario, "MCV");
  const Asiento& enero = l.copia.asientos[1];
  const Asiento& marzo = l.copia.asientos[2];
  EXPECT_EQ(enero.mes, 1u);
  EXPECT_EQ(marzo.subdiario, "MCI");
  // The consolidated voucher is dated on the first day of its month.
  EXPECT_EQ(texto_fecha(marzo.fecha), "2024-03-01");
  EXPECT_EQ(marzo.glosa, "Inventario inicial MasterCont 2024");
  EXPECT_EQ(marzo.referenciaMigracion, "MasterCont · Inventario inicial 2024-03");
  EXPECT_TRUE(marzo.consolidado);
  ASSERT_EQ(marzo.origen.size(), 2u);
  EXPECT_EQ(marzo.origen[0].codigo, "I1");
  EXPECT_EQ(marzo.origen[1].codigo, "I2");
  ASSERT_EQ(marzo.lineas.size(), 3u);
  EXPECT_EQ(marzo.lineas[0].cuenta + marzo.lineas[1].cuenta + marzo.lineas[2].cuenta, "101142124212");
  // The 2 counts months and not headers. January is listed too, although it has a single INV
  // header.
  EXPECT_EQ(hallazgo(l.copia.avisos, "Inventario inicial consolidado por mes"),
            "2: 2024-01 · 2 partidas | 2024-03 · 3 partidas");
  // The empty text of I1 is still reported under its own header, even though the consolidated
  // voucher gets a text of its own.
  EXPECT_EQ(hallazgo(l.copia.avisos, "Glosas vacías completadas con la operación y referencia"), "1: 2024-03 · INV 1 · I1");
  // Only the journals that the vouchers use are listed.
  EXPECT_EQ(l.copia.diarios, (std::map<std::string, std::string>{{"MCI", "MasterCont · Apertura"}, {"MCV", "MasterCont · Ventas"}}));
}

// One year with many odd headers and lines at once. It shows which ones are left out with a
// notice, which ones block, and which ones stay as vouchers with an incidencia.
TEST(Libros, LineasEnCeroHuerfanasYCabecerasSinPartidas) {
  auto a = anio_base();
  a.cabeceras = {{.codigo = "S1", .docfecha = "20240101"},
                 {.codigo = "Z1", .docfecha = "20240101"},
                 {.codigo = "Z2", .tarea = "COM", .personal = "20100070970", .docfecha = "20240102"},
                 {.codigo = "", .asiento = "9", .docfecha = "20240101"},
                 {.codigo = "S1", .asiento = "10", .docfecha = "20240101"},
                 {.codigo = "M1", .docfecha = "20240101", .money = "2"},
                 {.codigo = "M2", .docfecha = "20240101", .money = "3"}};
  // Z1 has no soles at all, so it is left out; its -5.00 dollars add a second notice. Z2 also has
  // a zero line, but the other two keep it in. H1 and H2 belong to no header.
  a.lineas = {{.codigo = "Z1", .cuenta = "1011", .sol = "0.00", .dol = "-5.00"},
              {.codigo = "Z2", .cuenta = "6011", .sol = "10.00"},
              {.codigo = "Z2", .cuenta = "9999", .sol = "10.00", .dh = "H"},
              {.codigo = "Z2", .cuenta = "1011", .sol = "0.00"},
              {.codigo = "M1", .cuenta = "1011", .sol = "1.00"},
              {.codigo = "M2", .cuenta = "1011", .sol = "1.00"},
              {.codigo = "H1", .cuenta = "1011", .sol = "1.00"},
              {.codigo = "H2", .cuenta = "1011", .sol = "1.00"}};
  const auto l = leer_anios({a});
  ASSERT_TRUE(l.resultado) << l.error();
  const auto& av = l.copia.avisos;
  EXPECT_EQ(hallazgo(av, "Operaciones sin movimiento en soles excluidas"), "1: 2024-01 · DIA 1 · Z1");
  EXPECT_EQ(hallazgo(av, "Partidas con dólares y cero soles sin efecto en el diario PEN"), "1: 2024-01 · DIA 1 · Z1");
  EXPECT_EQ(hallazgo(av, "Asientos con líneas en cero conservadas solo como referencia"), "1: 2024-01 · COM 1 · Z2");
  EXPECT_EQ(hallazgo(av, "Operaciones en moneda extranjera registradas por su importe histórico en soles"),
            "1: 2024-01 · DIA 1 · M1");
  EXPECT_EQ(hallazgo(l.copia.bloqueos, "Moneda desconocida"), "1: 2024-01 · DIA 1 · M2");
  // The first reference ends in nothing because its code is empty. The second is the repeated S1:
  // the first header with that code stays, the later one is blocked.
  EXPECT_EQ(hallazgo(l.copia.bloqueos, "Código vacío o repetido"), "2: 2024-01 · DIA 9 ·  | 2024-01 · DIA 10 · S1");
  // Orphan lines give one finding for the year with the number of distinct codes, not one finding
  // for each line.
  EXPECT_EQ(hallazgo(l.copia.bloqueos, "Partidas sin cabecera"), "1: 2024 · 2 códigos");
  ASSERT_EQ(l.copia.asientos.size(), 4u);  // S1, Z2, M1 and M2: a blocked currency is still converted
  const Asiento& s1 = l.copia.asientos[0];
  EXPECT_EQ(s1.incidencias, (std::set<std::string>{"Cabecera sin partidas"}));
  const Asiento& z2 = l.copia.asientos[1];
  // 9999 is not in the chart. The line is kept all the same, so the voucher still has two lines
  // and carries the fault as an incidencia, not as a blocking finding.
  EXPECT_EQ(z2.incidencias, (std::set<std::string>{"Cuenta ausente · 9999"}));
  // The zero line leaves the voucher's lines but stays with its source header, so nothing of the
  // source entry is lost.
  ASSERT_EQ(z2.origen.at(0).ceros.size(), 1u);
  EXPECT_EQ(z2.origen[0].ceros[0].cuenta, "1011");
  EXPECT_EQ(z2.lineas.size(), 2u);
  // The header's third party is passed on to the line, and the COM journal makes that third party
  // a Proveedor.
  EXPECT_EQ(z2.lineas[0].anexo, "20100070970");
  EXPECT_EQ(l.roles.at("20100070970"), (std::set<std::string>{"Proveedor"}));
}

// Findings of one kind are counted without limit, but only the first five references are kept: six
// headers give a count of 6, and the fifth and last example is G5.
TEST(Libros, ElSextoHallazgoCuentaPeroNoGuardaEjemplo) {
  auto a = anio_base();
  // The headers have no lines, so each one stays as a voucher with an incidencia. Their empty text
  // is what raises the finding.
  for (int i = 1; i <= 6; ++i) a.cabeceras.push_back({.codigo = "G" + std::to_string(i), .asiento = std::to_string(i),
                                                      .glosa = "", .docfecha = "20240101", .docnumero = "F1"});
  const auto l = leer_anios({a});
  ASSERT_TRUE(l.resultado) << l.error();
  const Hallazgo& h = l.copia.avisos.at("Glosas vacías completadas con la operación y referencia");
  EXPECT_EQ(h.cantidad, 6u);
  ASSERT_EQ(h.ejemplos.size(), 5u);
  EXPECT_EQ(h.ejemplos[4], "2024-01 · DIA 5 · G5");
  // The text is made up from the journal's name, the document number F1 and the entry number 1.
  EXPECT_EQ(l.copia.asientos[0].glosa, "Diario F1 · MasterCont 1");
  // Every voucher of the year is without soles here except none: they stay, with their incidencia.
  EXPECT_EQ(hallazgo(l.copia.avisos, "Ejercicio sin asientos en soles. Solo se traerán los catálogos"), "-");
}

// Repeated accounts in one year have three outcomes. With the same name they are merged (1011);
// with another name and no movements the last name wins (4212); with another name and movements
// they block and the first name stays (6011). Between years the most recent name wins (1041).
TEST(Libros, ElPlanDelAnioYSusRepeticiones) {
  auto viejo = anio_base(2023);
  viejo.plan.push_back({.codigo = "1041", .nombre = "Banco antiguo"});
  auto a = anio_base();
  // Three accounts are invalid for different reasons: a letter in the code, nine digits, and an
  // empty name. The 7011 marked as deleted is skipped and leaves no finding.
  a.plan.insert(a.plan.end(), {{.codigo = "10A1", .nombre = "Letra"},
                               {.codigo = "101100001", .nombre = "Nueve"},
                               {.codigo = "1012", .nombre = ""},
                               {.codigo = "1041", .nombre = "Banco"},
                               {.codigo = "1011", .nombre = "Caja"},
                               {.codigo = "4212", .nombre = "Otros proveedores"},
                               {.codigo = "6011", .nombre = "Compras"},
                               {.codigo = "7011", .nombre = "Ventas", .borrada = true}});
  a.cabeceras = {{.codigo = "A1", .docfecha = "20240101"}};
  // These lines give 6011 and 1011 their movements. That is what makes the second name of 6011
  // block while that of 4212 is only a notice.
  a.lineas = {{.codigo = "A1", .cuenta = "6011", .sol = "1.00"}, {.codigo = "A1", .cuenta = "1011", .sol = "1.00", .dh = "H"}};
  const auto l = leer_anios({viejo, a});
  ASSERT_TRUE(l.resultado) << l.error();
  EXPECT_EQ(hallazgo(l.copia.bloqueos, "Cuenta inválida"), "3: 2024 · 10A1 | 2024 · 101100001 | 2024 · 1012");
  EXPECT_EQ(hallazgo(l.copia.avisos, "Cuentas repetidas con igual descripción unificadas"), "1: 2024 · 1011");
  EXPECT_EQ(hallazgo(l.copia.avisos, "Cuentas repetidas sin movimientos en el ejercicio. Se usará la última descripción"),
            "1: 2024 · 4212 · Otros proveedores");
  EXPECT_EQ(hallazgo(l.copia.bloqueos, "Cuenta con movimientos y dos descripciones en el mismo ejercicio"), "1: 2024 · 6011");
  EXPECT_EQ(hallazgo(l.copia.avisos, "Cuentas con otra descripción en un ejercicio anterior. Se usará la más reciente"),
            "1: 2024 · 1041");
  EXPECT_EQ(l.copia.cuentas.at("4212"), "Otros proveedores");
  EXPECT_EQ(l.copia.cuentas.at("6011"), "Mercaderías");
  EXPECT_EQ(l.copia.cuentas.at("1041"), "Banco");

  auto vacio = anio_base();
  // With no valid account left the read fails outright; the finding about the invalid code is not
  // enough.
  vacio.plan = {{.codigo = "X", .nombre = "Mal"}};
  EXPECT_EQ(leer_anios({vacio}).error(), "Plan sin cuentas");
  auto sin_tabla = anio_base();
  // A year's folder without one of its tables fails with the general reading message, which does
  // not name the file.
  sin_tabla.sin = {"CPUPIL.DBF"};
  EXPECT_EQ(leer_anios({sin_tabla}).error(), "No se pudo leer la copia. Revisa los permisos y los archivos DBF.");
}

// The code decides the identity. Eleven digits read as RUC, with 10 in front as Natural and 20 as
// Jurídica, and the eight digits with tdi 01 read as DNI. Ten digits or C001 fall back to Otro and
// Natural with a notice. An empty name is built from the code.
TEST(Libros, TercerosYSuIdentificacion) {
  auto viejo = anio_base(2023);
  viejo.terceros.push_back({.codigo = "10456789012", .nombre = "Nombre antiguo"});
  auto a = anio_base();
  a.terceros = {{.codigo = "10456789012", .nombre = "Juan Pérez"},
                {.codigo = "20100070970", .nombre = "Proveedor S.A."},
                {.codigo = "2010007097", .nombre = "Diez cifras"},
                {.codigo = "45678901", .nombre = "Ana", .tdi = "01"},
                {.codigo = "C001", .nombre = ""},
                {.codigo = "", .nombre = "Sin código"},
                {.codigo = "20100070970", .nombre = "Proveedor S.A."},
                {.codigo = "45678901", .nombre = "Otra Ana", .tdi = "01"}};
  const auto l = leer_anios({viejo, a});
  ASSERT_TRUE(l.resultado) << l.error();
  const auto& t = l.copia.terceros;
  const auto identidad = [&](const std::string& c) {
    const Tercero& x = t.at(c);
    return x.nombre + "/" + x.documento + "/" + x.persona + "/" + x.tipo;
  };
  EXPECT_EQ(identidad("10456789012"), "Juan Pérez/RUC/Natural/Otro");
  EXPECT_EQ(identidad("20100070970"), "Proveedor S.A./RUC/Jurídica/Otro");
  EXPECT_EQ(identidad("2010007097"), "Diez cifras/Otro/Natural/Otro");
  // Two different names for one code within a year block, and the first one stays. A repeat with
  // equal data is merged with a notice instead.
  EXPECT_EQ(identidad("45678901"), "Ana/DNI/Natural/Otro");
  EXPECT_EQ(identidad("C001"), "Tercero C001/Otro/Natural/Otro");
  EXPECT_EQ(hallazgo(l.copia.avisos, "Identificación no verificada. Se usará documento Otro y persona Natural"),
            "2: 2024 · 2010007097 | 2024 · C001");
  EXPECT_EQ(hallazgo(l.copia.avisos, "Terceros identificados por código por falta de nombre"), "1: 2024 · C001");
  // The reference ends after the separator because the code it would show is empty.
  EXPECT_EQ(hallazgo(l.copia.bloqueos, "Tercero sin código"), "1: 2024 · ");
  EXPECT_EQ(hallazgo(l.copia.avisos, "Terceros repetidos con igual identificación unificados"), "1: 2024 · 20100070970");
  EXPECT_EQ(hallazgo(l.copia.bloqueos, "Código de tercero con dos identidades en el ejercicio"), "1: 2024 · 45678901");
  // Between years a difference is no clash: the newest record wins, so the 2024 name replaces the
  // one of 2023.
  EXPECT_EQ(hallazgo(l.copia.avisos, "Terceros con distinta ficha entre ejercicios. Se usará la más reciente"),
            "1: 2024 · 10456789012");
}

// The only voucher has zero soles and is left out, which leaves the year empty. The read still
// succeeds, and the four accounts and one third party of the base year come through.
TEST(Libros, UnAnioSinAsientosEnSolesTraeSusCatalogos) {
  auto a = anio_base();
  a.cabeceras = {{.codigo = "Z1", .docfecha = "20240101"}};
  a.lineas = {{.codigo = "Z1", .cuenta = "1011", .sol = "0.00"}};
  const auto l = leer_anios({a});
  ASSERT_TRUE(l.resultado) << l.error();
  EXPECT_TRUE(l.copia.asientos.empty());
  EXPECT_EQ(hallazgo(l.copia.avisos, "Ejercicio sin asientos en soles. Solo se traerán los catálogos"), "1: 2024");
  EXPECT_EQ(l.copia.cuentas.size(), 4u);
  EXPECT_EQ(l.copia.terceros.size(), 1u);
}

// V1 names a third party that the catalogue does not have, while V2 and C1 share one that it has.
// A sale gives the role of Cliente and a purchase that of Proveedor, and roles add up.
TEST(Libros, TerceroAusenteYPapeles) {
  auto a = anio_base();
  a.cabeceras = {{.codigo = "V1", .tarea = "VTA", .personal = "20999999999", .docfecha = "20240101"},
                 {.codigo = "V2", .tarea = "VTA", .personal = "20100070970", .docfecha = "20240101"},
                 {.codigo = "C1", .tarea = "COM", .personal = "20100070970", .docfecha = "20240101"}};
  for (const char* c : {"V1", "V2", "C1"})
    a.lineas.insert(a.lineas.end(), {{.codigo = c, .cuenta = "1011", .sol = "2.00"}, {.codigo = c, .cuenta = "7011", .sol = "2.00", .dh = "H"}});
  const auto l = leer_anios({a});
  ASSERT_TRUE(l.resultado) << l.error();
  EXPECT_EQ(l.copia.asientos.at(0).incidencias, (std::set<std::string>{"Tercero ausente · 20999999999"}));
  EXPECT_TRUE(l.copia.asientos.at(1).incidencias.empty());
  EXPECT_EQ(l.roles.at("20100070970"), (std::set<std::string>{"Cliente", "Proveedor"}));
  // The role is recorded even though the third party is not in the catalogue.
  EXPECT_EQ(l.roles.at("20999999999"), (std::set<std::string>{"Cliente"}));
}

// Pairs each source journal with its code and name here. LD, LID and ADC keep their own code as
// name. The match is exact, so "Vta" and an empty text find nothing, which the test shows as "-".
TEST(Libros, SubdiariosDeMasterCont) {
  const std::pair<const char*, std::string> casos[] = {{"LD", "MCLD LD"},     {"INV", "MCI Apertura"}, {"VTA", "MCV Ventas"},
                                                       {"COM", "MCC Compras"}, {"CJA", "MCJ Caja"},     {"DIA", "MCD Diario"},
                                                       {"LID", "MCL LID"},     {"AJU", "MCA Ajustes"},  {"ADC", "MCAD ADC"},
                                                       {"Vta", "-"},           {"", "-"}};
  for (const auto& [tarea, esperado] : casos) {
    const auto d = subdiario_mastercont(tarea);
    EXPECT_EQ(d ? std::string(d->first) + " " + std::string(d->second) : "-", esperado);
  }
}

}  // namespace
}  // namespace zulk::migracion
