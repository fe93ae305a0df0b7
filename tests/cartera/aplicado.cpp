// What is applied to each item, kept by the database (zulk_derivados.cartera_aplicado): after
// each kind of writer of applications it equals what the applications themselves give, and
// the bell of an earlier month still counts only what was applied and not reversed by then.
#include <string>

#include "cartera/entorno_cartera.hpp"

namespace zulk::pruebas {
namespace {

using Aplicado = PruebaCartera;

// Kept rows the applications do not give, the other way round, and kept rows whose last day
// is earlier than one of their applications' dates.
constexpr const char* sql_diferencias = R"(
WITH t AS (SELECT ruc, asiento, linea, importe, aplicaciones FROM zulk_derivados.cartera_aplicado),
l AS (SELECT a.ruc, x.asiento, x.linea, sum(a.importe) FILTER (WHERE a.anulada IS NULL) AS importe, count(*) AS n,
             max(greatest(a.fecha, a.anulada)) AS hasta
      FROM public.cartera_aplicaciones a, LATERAL (VALUES (a.origen, a.partida), (a.pago, a.contrapartida)) x (asiento, linea)
      GROUP BY 1, 2, 3),
r AS (SELECT ruc, asiento, linea, coalesce(importe, 0), n FROM l)
SELECT (SELECT count(*) FROM (SELECT * FROM t EXCEPT ALL SELECT * FROM r) x) || '/' ||
       (SELECT count(*) FROM (SELECT * FROM r EXCEPT ALL SELECT * FROM t) y) || '/' ||
       (SELECT count(*) FROM zulk_derivados.cartera_aplicado k JOIN l USING (ruc, asiento, linea) WHERE k.hasta < l.hasta)
)";

TEST_F(Aplicado, IgualAloQueDanLasAplicacionesTrasCadaEscritor) {
  auto iguales = [&](const char* paso) { EXPECT_EQ(uno(sql_diferencias), "0/0/0") << paso; };
  auto vencidas = [&](int mes) {
    return admin().ok("alertas_zulk", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}})["vencidas"].get<int>();
  };
  auto venta = [&](const std::string& total, const std::string& numero, const std::string& fecha, const std::string& vence) {
    Json l = linea_de("1212", total, "0.00", "20111111111", numero);
    l["vencimiento"] = vence;
    const std::string id = nuevo_id();
    EXPECT_TRUE(contabilizar(admin(), solicitud(id, fecha, diario, {l, linea("7011", "0.00", total)}, "Venta"),
                             std::stoi(fecha.substr(5, 2)))
                    .ok);
    return id;
  };
  auto anular = [&](const std::string& id, const std::string& fecha) {
    operado({{"accion", "anular"}, {"id", id}, {"fecha", fecha}, {"motivo", "Error de cobro"}});
  };
  auto super = [&](const std::string& guion) { exigir(superusuario().ejecutar_guion(guion)); };

  // February's invoice, due in February: 60.00 collected in February and 40.00 in March.
  const std::string febrero = venta("100.00", "1", "2024-02-05", "2024-02-20");
  const std::string cobro_febrero = nuevo_id();
  ASSERT_TRUE(contabilizar(admin(), solicitud(cobro_febrero, "2024-02-10", diario,
                                              {linea("1041", "60.00", "0.00"), linea_de("1212", "0.00", "60.00")}, "Cobro"),
                           2)
                  .ok);
  auto c = operar(admin(), aplicar(cobro_febrero, {item(febrero, 1, "60.00")}, "2024-02-15"), 2);
  ASSERT_TRUE(c.ok) << c.valor;
  operado(aplicar(abono("40.00"), {item(febrero, 1, "40.00")}, "2024-03-12"));
  iguales("aplicaciones de dos meses");
  EXPECT_EQ(vencidas(2), 1) << "February's end sees 60.00 of 100.00 applied";
  EXPECT_EQ(vencidas(3), 0) << "March's end sees it settled";

  // February's application reversed in March: at February's end it was still in force.
  anular(uno("SELECT id::text FROM public.cartera_aplicaciones WHERE fecha = '2024-02-15'"), "2024-03-25");
  iguales("una reversión");
  EXPECT_EQ(vencidas(2), 1);
  EXPECT_EQ(vencidas(3), 1) << "March's end sees 40.00 of 100.00 applied";

  const std::string marzo = venta("250.00", "2", "2024-03-05", "2024-03-30");
  const std::string anticipo = abono("90.00", "1221");
  operado({{"accion", "registrar"}, {"id", nuevo_id()}, {"fecha", "2024-03-18"}, {"subdiario", claves["02"]},
           {"cuenta", "1041"}, {"medio", "003"}, {"referencia", "OP-1"}, {"items", {item(marzo, 1, "150.00")}},
           {"revision", true}});
  operado({{"accion", "compensar"}, {"id", nuevo_id()}, {"fecha", "2024-03-19"}, {"subdiario", claves["50"]},
           {"referencia", "CRUCE-1"}, {"pago", item(anticipo, 2)}, {"items", {item(marzo, 1, "90.00")}}, {"revision", true}});
  iguales("un cobro registrado y una compensación, con sus asientos");
  EXPECT_EQ(refusal(aplicar(abono("500.00"), {item(marzo, 1, "10.01")})),
            "El importe supera el saldo disponible o es cero. Revisa las aplicaciones posteriores");
  iguales("una operación rechazada");

  // A company restore writes the company's applications again and makes its rows at its end;
  // a full restore empties the table and loads it again.
  super("BEGIN; SELECT set_config('zulk.restaurando', '" + std::string(ruc) + "', true); "
        "CREATE TEMP TABLE copia ON COMMIT DROP AS SELECT * FROM public.cartera_aplicaciones; "
        "DELETE FROM public.cartera_aplicaciones; INSERT INTO public.cartera_aplicaciones SELECT * FROM copia; "
        "SELECT zulk_derivados.rehacer('" + std::string(ruc) + "'); COMMIT");
  iguales("la escritura de una restauración de empresa");
  super("BEGIN; CREATE TEMP TABLE copia ON COMMIT DROP AS SELECT * FROM public.cartera_aplicaciones; "
        "TRUNCATE public.cartera_aplicaciones; INSERT INTO public.cartera_aplicaciones SELECT * FROM copia; COMMIT");
  iguales("una restauración completa");
  super("BEGIN; DELETE FROM zulk_derivados.cartera_aplicado; SELECT zulk_derivados.rehacer(NULL); COMMIT");
  iguales("rehecho");
  EXPECT_EQ(vencidas(2), 1);
  EXPECT_EQ(vencidas(3), 2) << "February's and March's invoices";

  admin().ok("eliminar_empresa", {{"ruc", ruc}});
  EXPECT_EQ(uno("SELECT count(*) FROM zulk_derivados.cartera_aplicado"), "0");
}

}  // namespace
}  // namespace zulk::pruebas
