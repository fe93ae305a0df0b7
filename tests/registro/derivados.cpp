// The tables derived from the vouchers and their lines: the monthly balances
// (zulk_derivados.saldos_mensuales) and each voucher's lines as text
// (zulk_derivados.lineas_en_texto). After each kind of writer, in several months and
// companies, they equal what the vouchers and lines themselves give, and the month's journal
// reads the same with the kept texts as without them.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "comun/textos_guardados.hpp"
#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {
namespace {

// A second company, so that sums or texts mixed between companies would show up as differences.
constexpr const char* otra = "20100000002";

// Compares the derived tables with a fresh calculation from the vouchers and lines. diferencias()
// covers the sums, textos_distintos() the texts and diarios_sin_textos() what a reader gets.
// al_azar() produces the vouchers, and posteados remembers them so that later steps can edit,
// delete or alter them.
class Derivados : public PruebaRegistro {
 protected:
  // Rows of the table that the lines do not give, and the other way round.
  std::string diferencias() {
    // "0/0" means equal. The left count is rows found only in the table, the right one rows only
    // the lines give, so one wrong amount reads "1/1". EXCEPT ALL also counts duplicates, and a
    // row left with no lines behind it counts on the left.
    return uno(
        "WITH t AS (SELECT ruc, ejercicio, cuenta, mes, debe, haber, lineas FROM zulk_derivados.saldos_mensuales), "
        "l AS (SELECT p.ruc, c.ejercicio, p.cuenta, c.mes, sum(p.debe) AS debe, sum(p.haber) AS haber, count(*) AS lineas "
        "      FROM public.partidas p JOIN public.comprobantes c ON c.id = p.comprobante GROUP BY 1, 2, 3, 4) "
        "SELECT (SELECT count(*) FROM (SELECT * FROM t EXCEPT ALL SELECT * FROM l) x) || '/' || "
        "(SELECT count(*) FROM (SELECT * FROM l EXCEPT ALL SELECT * FROM t) y)");
  }
  std::string filas() { return uno("SELECT count(*) FROM zulk_derivados.saldos_mensuales"); }
  std::string textos_distintos() { return uno(sql_textos_distintos); }
  // Every month's journal of both companies.
  std::string diarios() {
    std::string todo;
    for (const char* r : {ruc, otra})
      for (int mes = 1; mes <= 3; ++mes)
        todo += admin().ok("consulta_diario", {{"ruc", r}, {"ejercicio", 2024}, {"mes", mes}}).get<std::string>() + "\n";
    return todo;
  }
  // The journals read the same when every voucher's lines are written at the read.
  void diarios_sin_textos(const char* paso) {
    const std::string con = diarios();
    exigir(superusuario().ejecutar_guion("TRUNCATE zulk_derivados.lineas_en_texto"));
    EXPECT_EQ(con, diarios()) << paso;
    // Fills the table again for both companies. Otherwise the next step would start without texts
    // and its comparison would fail for a reason of its own.
    exigir(superusuario().ejecutar("SELECT zulk_derivados.rehacer_lineas(NULL)"));
  }

  // A voucher of 2 to 5 lines over the chart's detail accounts, balanced.
  Json al_azar(std::mt19937& azar, const std::string& /*ruc*/, int mes) {
    static const char* cuentas[] = {"1011", "1041", "1212", "4011", "4212", "6011", "7011"};
    Json lineas = Json::array();
    long long total = 0;
    // One to four credit lines; the single debit line added afterwards makes it two to five.
    const int n = 1 + static_cast<int>(azar() % 4);
    for (int k = 0; k < n; ++k) {
      // Amounts are whole cents from 1 to 50,000, so the total is exact. The text is put together
      // digit by digit: 1234 gives "12.34" and 5 gives "0.05".
      const long long c = 1 + azar() % 50'000;
      total += c;
      lineas.push_back(linea(cuentas[azar() % 7], "0.00", std::to_string(c / 100) + "." + std::to_string(c % 100 / 10) +
                                                              std::to_string(c % 10)));
    }
    // The debit goes first and carries the sum of the credits, which is what balances the voucher.
    lineas.insert(lineas.begin(), linea(cuentas[azar() % 7], std::to_string(total / 100) + "." +
                                                                 std::to_string(total % 100 / 10) + std::to_string(total % 10),
                                        "0.00"));
    const auto& diario = claves[azar() % 2 ? "01" : "02"];
    // The last digit runs from 0 to 8, so the days are 10 to 18 and exist in any month. The
    // journal key belongs to the fixture's company; a caller posting to another one must replace
    // it.
    return solicitud(nuevo_id(), "2024-0" + std::to_string(mes) + "-1" + std::to_string(azar() % 9), diario, lineas);
  }

  struct Posteado {
    Json datos;
    std::string ruc;
    int mes;
    // Must match the voucher's current revision, since edits and deletions send it. It starts at 1
    // on posting and goes up after each edit.
    int revision = 1;
  };
  std::vector<Posteado> posteados;
};

// Runs a series of writers in order and compares everything after each one. The steps are not
// independent: they pick vouchers by their index in posteados, and one step adds lines to a
// voucher that an earlier one restored.
TEST_F(Derivados, IgualesALoQueDanLosComprobantesTrasCadaEscritor) {
  empresa(otra, "PEN");
  for (int mes = 1; mes <= 3; ++mes) admin().ok("abrir_periodo", {{"ruc", otra}, {"ejercicio", 2024}, {"mes", mes}});
  // A fixed seed gives the same vouchers on each run, so a failure can be repeated.
  std::mt19937 azar(15);
  auto borrar = [&](Posteado& p) {
    admin().ok("eliminar_comprobante", {{"ruc", p.ruc}, {"ejercicio", 2024}, {"mes", p.mes}, {"id", p.datos["id"]},
                                        {"revision", p.revision}});
  };
  struct Paso {
    const char* nombre;
    std::function<void()> hacer;
  } pasos[] = {
      {"asientos al azar en dos empresas y tres meses",
       [&] {
         for (int i = 0; i < 40; ++i) {
           // The remainder chooses both: 0 is the other company in month 1, while 1 and 2 are the
           // main company in months 2 and 3.
           const std::string r = i % 3 ? ruc : otra;
           const int mes = 1 + i % 3;
           // Journal keys are per company: the other company's come from its own list.
           Json datos = al_azar(azar, r, mes);
           if (r == otra) datos["subdiario"] = uno("SELECT clave FROM public.subdiarios WHERE ruc = $1 AND codigo = '01'", r);
           ASSERT_GT(numero(datos, mes, r), 0);
           posteados.push_back({datos, r, mes});
         }
       }},
      {"ediciones que cambian cuentas e importes",
       [&] {
         for (int i = 0; i < 10; ++i) {
           // Takes indexes 0, 3, up to 27, which by the remainder above are vouchers of the other
           // company in month 1. Id, date and journal stay, so just the lines change.
           Posteado& p = posteados[static_cast<std::size_t>(i * 3)];
           Json nuevo = al_azar(azar, p.ruc, p.mes);
           nuevo["id"] = p.datos["id"];
           nuevo["fecha"] = p.datos["fecha"];
           nuevo["subdiario"] = p.datos["subdiario"];
           nuevo["revisionAnterior"] = p.revision;
           ASSERT_GT(numero(nuevo, p.mes, p.ruc), 0);
           p.datos = nuevo;
           // What is kept is the plain request; the previous revision was only meant for this one
           // edit.
           p.datos.erase("revisionAnterior");
           ++p.revision;
         }
       }},
      {"eliminaciones", [&] {
         // Deletes 1, 6, 11 and so on up to 36. Of these, 6 and 21 were edited before and go with
         // revision 2. Indexes 2, 4 and 7 survive, and later steps need them.
         for (int i = 1; i < 40; i += 5) borrar(posteados[static_cast<std::size_t>(i)]);
       }},
      {"destinos regularizados",
       [&] {
         const std::string id = nuevo_id();
         // Posted before the account has a rule, so it has no destination lines. That is why the
         // selection below gives version 0 and an empty "antes".
         numero(solicitud(id, "2024-03-20", claves["01"], {linea("6011", "80.00", "0.00"), linea("4212", "0.00", "80.00")}));
         hoja("6011", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}});
         const Json destinos = par(1, "6011", "901", "791", 10000, "80.00", true);
         auto jefe = estacion("jorge", "jefe");
         jefe->ok("regularizar_destinos",
                    {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"motivo", "Regla nueva"}, {"retirar", false},
                     {"seleccion", {{{"id", id}, {"revision", 1}, {"version", 0}, {"antes", Json::array()},
                                     {"despues", destinos}}}}});
         hoja("6011", Json::object());
       }},
      {"un comprobante llevado a otro mes",
       [&] {
         // Only the header changes, yet the sums are grouped by the voucher's month, so this
         // voucher's amounts must leave month 3 and appear in month 1. Date and month change
         // together because the table checks one against the other.
         exigir(superusuario().ejecutar("UPDATE public.comprobantes SET mes = 1, fecha = '2024-01-05', numero = numero + 900 "
                                        "WHERE id = $1::uuid",
                                        posteados[2].datos["id"].get<std::string>()));
       }},
      {"un comprobante que se queda sin líneas",
       [&] {
         exigir(superusuario().ejecutar("DELETE FROM public.partidas WHERE comprobante = $1::uuid",
                                        posteados[7].datos["id"].get<std::string>()));
       }},
      {"un comprobante vuelto migrado, cuyo texto depende de la cabecera",
       [&] {
         // No line is touched here, so the text has to be renewed by the change in the header
         // alone. Index 4 was never edited, which is why the condition revision = 1 finds it.
         exigir(superusuario().ejecutar(
             "UPDATE public.comprobantes SET solicitud = solicitud || "
             "'{\"migracion\": {\"sistema\": \"mastercont\"}, \"origen\": {\"fecha\": \"20240105\", \"serie\": \"F001\"}}' "
             "WHERE id = $1::uuid AND revision = 1",
             posteados[4].datos["id"].get<std::string>()));
       }},
      {"carga de una restauración, con el bloqueo del mes apagado",
       [&] {
         auto c = superusuario();
         // The ALTERs sit in the same transaction as the load, so a failure before COMMIT also
         // undoes the disabling. This step never calls rehacer: the derived rows have to follow
         // from the load itself.
         exigir(c.ejecutar_guion(
             "BEGIN; ALTER TABLE public.partidas DISABLE TRIGGER bloquear_mes_sire; "
             "ALTER TABLE public.comprobantes DISABLE TRIGGER USER"));
         const std::string usuario = uno("SELECT id FROM public.usuarios_sistema LIMIT 1");
         exigir(c.copiar_desde(
             "COPY public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, moneda, usuario, solicitud) "
             "FROM STDIN",
             "a0000000-0000-4000-8000-000000000001\t" + std::string(otra) + "\t2024\t2\t2024-02-02\t" +
                 uno("SELECT clave FROM public.subdiarios WHERE ruc = $1 AND codigo = '02'", otra) +
                 "\t77\tRestaurado\tPEN\t" + usuario + "\t{}\n"));
         exigir(c.copiar_desde("COPY public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, debe, haber) FROM STDIN",
                               "a0000000-0000-4000-8000-000000000001\t" + std::string(otra) + "\t1\t1041\tBanco\t12.50\t0\n"
                               "a0000000-0000-4000-8000-000000000001\t" + std::string(otra) + "\t2\t7011\tVentas\t0\t12.50\n"));
         exigir(c.ejecutar_guion("ALTER TABLE public.partidas ENABLE TRIGGER bloquear_mes_sire; "
                                 "ALTER TABLE public.comprobantes ENABLE TRIGGER USER; COMMIT"));
       }},
      {"escritura de una restauración de empresa, que rehace sus derivados al final",
       [&] {
         auto c = superusuario();
         const std::string id = "a0000000-0000-4000-8000-000000000002";
         // The setting made next lasts only until the end of the transaction. Without BEGIN it
         // would be gone before the inserts.
         exigir(c.ejecutar_guion("BEGIN"));
         exigir(c.ejecutar("SELECT set_config('zulk.restaurando', $1, true)", std::string(otra)));
         exigir(c.ejecutar("INSERT INTO public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, "
                           "moneda, usuario, solicitud) SELECT $1::uuid, $2, 2024, 3, '2024-03-03', clave, 78, 'Restaurado', "
                           "'PEN', (SELECT id FROM public.usuarios_sistema LIMIT 1), '{}' "
                           "FROM public.subdiarios WHERE ruc = $2 AND codigo = '02'",
                           id, std::string(otra)));
         exigir(c.ejecutar("INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, debe, haber) "
                           "VALUES ($1::uuid, $2, 1, '1041', 'Banco', 7, 0), ($1::uuid, $2, 2, '7011', 'Ventas', 0, 7)",
                           id, std::string(otra)));
         // Written in this session: the voucher's text is missing until the end.
         EXPECT_EQ(std::string(exigir(c.ejecutar(sql_textos_distintos)).texto(0, 0)), "0/1");
         exigir(c.ejecutar("SELECT zulk_derivados.rehacer($1)", std::string(otra)));
         exigir(c.ejecutar_guion("COMMIT"));
       }},
      {"carga sin disparadores, luego rehecha",
       [&] {
         auto c = superusuario();
         // With the replica role ordinary triggers do not fire, and SET LOCAL limits that to this
         // transaction. The two new lines join the voucher loaded by COPY two steps earlier.
         exigir(c.ejecutar_guion(
             "BEGIN; SET LOCAL session_replication_role = replica; "
             "INSERT INTO public.partidas (comprobante, ruc, secuencia, cuenta, descripcion, debe, haber) "
             "VALUES ('a0000000-0000-4000-8000-000000000001', '" + std::string(otra) + "', 3, '1041', 'Banco', 1, 0), "
             "('a0000000-0000-4000-8000-000000000001', '" + std::string(otra) + "', 4, '7011', 'Ventas', 0, 1); COMMIT"));
         // Shows that the comparisons do notice stale tables, so that "0/0" elsewhere means
         // something.
         EXPECT_NE(diferencias(), "0/0");
         EXPECT_NE(textos_distintos(), "0/0");
         exigir(c.ejecutar("SELECT zulk_derivados.rehacer($1)", std::string(otra)));
       }},
  };
  for (const auto& p : pasos) {
    p.hacer();
    EXPECT_EQ(diferencias(), "0/0") << p.nombre;
    EXPECT_EQ(textos_distintos(), "0/0") << p.nombre;
    // Must come last: it empties and rebuilds the texts, which would hide whatever this step left
    // wrong from textos_distintos().
    diarios_sin_textos(p.nombre);
  }
  // Two empty tables would also compare as "0/0", so a minimum is required. Of 40 vouchers 8 are
  // deleted and 3 added later, leaving 35, one of them without lines.
  EXPECT_GT(std::stoi(filas()), 20);
  EXPECT_GT(std::stoi(uno("SELECT count(*) FROM zulk_derivados.lineas_en_texto")), 30);
  // Emptied lines empty the sums and the texts; the journal then shows each voucher's null line.
  const std::string con_lineas = diarios();
  // TRUNCATE fires no row triggers, so emptying the lines is a separate path from deleting them.
  exigir(superusuario().ejecutar_guion("TRUNCATE public.partidas"));
  EXPECT_EQ(filas(), "0");
  EXPECT_EQ(uno("SELECT count(*) FROM zulk_derivados.lineas_en_texto"), "0");
  EXPECT_NE(diarios(), con_lineas);
  EXPECT_NE(diarios().find("\"lineas\": [null]"), std::string::npos);
}

}  // namespace
}  // namespace zulk::pruebas
