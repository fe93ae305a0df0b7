// `corte_ple`: the nine keys of one month's electronic books, the compact journal of the earlier
// months of the year, the chart reduced to what the books need, and one snapshot for all of it.
#include <barrier>
#include <thread>

#include "registro/corte_ple.hpp"
#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {
namespace {

// Asks for the cut of a month through the corte_ple command and checks its keys, its order, its
// refusals and its isolation from postings made meanwhile. The tests post vouchers first and then
// read the cut, while the last test of the section works on plain JSON without this fixture.
class CortePle : public PruebaRegistro {
 protected:
  Json corte(int mes, int anio = 2024) { return admin().ok("corte_ple", {{"ruc", ruc}, {"ejercicio", anio}, {"mes", mes}}); }
};

TEST_F(CortePle, EneroTraeLasNueveClavesSinMesesAnteriores) {
  const std::string id = nuevo_id();
  numero(solicitud(id, "2024-01-15", claves["01"], {linea("1011", "80.00", "0.00"), linea("7011", "0.00", "80.00")}), 1);
  hoja("1011", {{"clase", "A"}, {"registro", "A"}});
  const Json r = corte(1);
  std::vector<std::string> llaves;
  for (const auto& [k, v] : r.items()) llaves.push_back(k);
  // The names are in alphabetical order because that is how Json walks an object, whatever order
  // the answer was written in.
  EXPECT_EQ(llaves, (std::vector<std::string>{"anteriores", "balance", "cartera", "compras", "comprobantes", "fuente", "plan",
                                               "referencias", "ventas"}));
  EXPECT_EQ(r["anteriores"], Json::array());
  EXPECT_EQ(r["referencias"], Json::array());
  EXPECT_EQ(r["compras"], Json::array());
  ASSERT_EQ(r["comprobantes"].size(), 1u);
  EXPECT_EQ(r["comprobantes"][0]["id"], id);
  EXPECT_EQ(r["balance"], admin().ok("balance_comprobacion", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 1}}));
  // The chart in code order, each sheet reduced to its class and register mark.
  ASSERT_GE(r["plan"].size(), 3u);
  // An account without class or register mark carries both keys as null; they are not dropped.
  EXPECT_EQ(r["plan"][0], (Json{{"cuenta", "10"}, {"descripcion", "Efectivo"}, {"clase", nullptr}, {"registro", nullptr}}));
  EXPECT_EQ(r["plan"][2], (Json{{"cuenta", "1011"}, {"descripcion", "Caja MN"}, {"clase", "A"}, {"registro", "A"}}));
  std::vector<std::string> codigos;
  for (const auto& c : r["plan"]) codigos.push_back(c["cuenta"]);
  EXPECT_TRUE(std::ranges::is_sorted(codigos));
}

TEST_F(CortePle, AbrilTraeSoloFebreroOrdenadoPorFechaEId) {
  // The cut needs its own month opened, even though April stays without vouchers here.
  admin().ok("abrir_periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 4}});
  // The voucher with the later date is posted first, so returning them in posting order would fail
  // the checks below.
  const std::string tarde = nuevo_id(), temprano = nuevo_id();
  numero(solicitud(tarde, "2024-02-20", claves["01"], {linea("1011", "10.00", "0.00"), linea("7011", "0.00", "10.00")}), 2);
  numero(solicitud(temprano, "2024-02-03", claves["02"], {linea("6011", "4.00", "0.00"), linea("1011", "0.00", "4.00")}), 2);
  const Json r = corte(4);
  ASSERT_EQ(r["anteriores"].size(), 2u) << r["anteriores"].dump();
  EXPECT_EQ(r["anteriores"][0]["id"], temprano);
  EXPECT_EQ(r["anteriores"][1]["id"], tarde);
  const Json& v = r["anteriores"][0];
  std::vector<std::string> llaves;
  for (const auto& [k, x] : v.items()) llaves.push_back(k);
  EXPECT_EQ(llaves, (std::vector<std::string>{"etiquetaSubdiario", "fecha", "glosa", "id", "lineas", "numero", "subdiario"}));
  // Each line is cut down to account, debit and credit, with amounts as two-decimal text and in
  // the order they were posted.
  EXPECT_EQ(v["lineas"], (Json::array({{{"cuenta", "6011"}, {"debe", "4.00"}, {"haber", "0.00"}},
                                       {{"cuenta", "1011"}, {"debe", "0.00"}, {"haber", "4.00"}}})));
  EXPECT_EQ(r["comprobantes"], Json::array());
}

TEST_F(CortePle, UnMesNuncaAbiertoOAjenoSeRechaza) {
  EXPECT_EQ(mensaje(admin(), "corte_ple", {{"ruc", ruc}, {"ejercicio", 2030}, {"mes", 6}}), "Abre primero el período contable");
  EXPECT_EQ(mensaje(admin(), "corte_ple", {{"ruc", "20999999999"}, {"ejercicio", 2024}, {"mes", 1}}), "Sin acceso a esta empresa");
  // Nothing here signs this station in, so it is refused for lack of a session even though the
  // company and month are valid.
  Equipo fuera;
  hacer_servidor(fuera);
  EXPECT_EQ(mensaje(fuera, "corte_ple", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 1}}), "Inicia sesión");
}

// A voucher posted by another workstation while the call runs stays out of every key: the
// statements after the first see the state the first one saw.
TEST_F(CortePle, UnAsientoContabilizadoDuranteLaLlamadaNoEntra) {
  numero(solicitud(nuevo_id(), "2024-02-05", claves["01"], {linea("1011", "3.00", "0.00"), linea("7011", "0.00", "3.00")}), 2);
  // The purchases list waits, as a slow statement would, between the month and the earlier months.
  {
    auto su = superusuario();
    // The real function keeps working under another name, and a wrapper takes its old one. Only
    // the call with '080000' sleeps, for 1.5 seconds, and then every call passes on to the real
    // function.
    exigir(su.ejecutar("ALTER FUNCTION public.listar_documentos(text, integer, integer, text) RENAME TO listar_documentos_real"));
    exigir(su.ejecutar(R"sql(
      CREATE FUNCTION public.listar_documentos(e text, a integer, p integer, l text) RETURNS jsonb
      LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
      BEGIN
        IF l = '080000' THEN PERFORM pg_sleep(1.5); END IF;
        RETURN public.listar_documentos_real(e, a, p, l);
      END $$)sql"));
  }
  // Created before the thread starts, so that signing in does not use up part of the waiting time.
  auto otro = estacion("admin", "administrador");
  // Releases both threads together. The posting then begins about 0.5 s into the cut, after its
  // first statement and well inside the 1.5 s pause. Changing either delay must keep that order.
  std::barrier salida(2);
  std::thread t([&] {
    salida.arrive_and_wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto c = contabilizar(*otro, solicitud(nuevo_id(), "2024-02-06", claves["01"], {linea("1011", "7.00", "0.00"), linea("7011", "0.00", "7.00")}), 2);
    EXPECT_TRUE(c.ok) << c.valor;
  });
  salida.arrive_and_wait();
  const Json r = corte(3);
  // Joined before the ASSERT: if that returned early with the thread still joinable, its
  // destructor would end the whole process.
  t.join();
  ASSERT_EQ(r["anteriores"].size(), 1u) << r["anteriores"].dump();
  // A second cut finds both vouchers, which proves that the posting did succeed and was only
  // hidden from the call already running.
  EXPECT_EQ(corte(3)["anteriores"].size(), 2u);
}

TEST(MesesAnterioresPle, SoloLosMesesDelEjercicioAntesDelCorte) {
  using registro::meses_anteriores_ple;
  // For the cut of May 2024 only 1 and 3 remain. November belongs to 2023, 5 is not before the cut
  // and 0 is no month. A fractional year, a month given as text and a missing month are skipped,
  // as are accounts with null or absent meses. March appears twice but is returned once, and the
  // result is sorted.
  const Json fuente = {{"cuentas",
                        {{{"meses", {{{"anio", 2023}, {"mes", 11}}, {{"anio", 2024}, {"mes", 3}}, {{"anio", 2024}, {"mes", 1}}}}},
                         {{"meses", {{{"anio", 2024}, {"mes", 3}}, {{"anio", 2024}, {"mes", 5}}, {{"anio", 2024}, {"mes", 0}}}}},
                         {{"meses", {{{"anio", 2024.5}, {"mes", 2}}, {{"anio", 2024}, {"mes", "2"}}, {{"anio", 2024}}}}},
                         {{"meses", nullptr}},
                         {{"cuenta", "1011"}}}}};
  EXPECT_EQ(meses_anteriores_ple(fuente, 2024, 5), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(meses_anteriores_ple(fuente, 2024, 1), std::vector<std::int32_t>{});
  // Without an array of accounts the answer is an error, not an empty list, so a broken source
  // cannot pass for a year without earlier months.
  for (const Json& sin : {Json(), Json::object(), Json{{"cuentas", nullptr}}, Json{{"cuentas", Json::object()}}})
    EXPECT_EQ(meses_anteriores_ple(sin, 2024, 5).error(), "No se pudo obtener el ejercicio.") << sin.dump();
}

}  // namespace
}  // namespace zulk::pruebas
