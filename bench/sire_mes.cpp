// The SIRE month work on a throwaway server, in a company made from the PCGE chart ("base"):
// twelve months of 2024, each with a 10,000-row purchase proposal, the same rows as its archived
// definitive register, and 10,000 tax documents booked by batch vouchers. Measured through the
// commands: control_sire of the year (and its twelve month reports alone) and of one month (time,
// reply size and a checksum of the answer, beside the floor of reading the same rows plainly),
// cierre_sire (the time it holds the period row: its whole call, since the row is locked before
// the report is computed), archivar_sire of a 24-MB register (beside the floor of its reading and
// of storing the same version plainly), and consultar_sire of an uploaded 50,000-row file against
// the 120,000 documents already there (the intake's dry run). With "archivo", only December is
// set up and only the archive is timed: two registers of new documents, then the last one twice
// again.
//
//   bench_sire_mes [archivo]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "comun.hpp"
#include "equipo.hpp"
#include "lotes.hpp"
#include "servidor.hpp"
#include "comun/base64.hpp"
#include "db/error.hpp"
#include "documentos/recepcion.hpp"
#include "sire/archivo.hpp"
#include "sire/definitivos.hpp"
#include "sire/preliminar.hpp"

namespace fs = std::filesystem;
using namespace zulk;
using comandos::Json;
using zulk::bench::morir;
using zulk::bench::carga;
using zulk::bench::Reloj;
using zulk::bench::segundos;

namespace {

// The company that the set-up creates and the measurements query. It goes into row text, file
// names and SQL alike, and it names the schema empresa_20100000001, so digits alone keep the
// formatted SQL valid.
constexpr const char* ruc = "20100000001";
// Set-up rows use indexes 0 to 9,999. The larger files below start at 20,000, 30,000 or 70,000, so
// their vouchers do not repeat the set-up's.
constexpr int por_mes = 10'000;
constexpr int por_lote = 1'000;

// Row `i` of month `mes`'s purchases: one of 700 suppliers, a distinct voucher each; `nombre`
// pads the supplier's name (the 24-MB register).
std::string fila_rce(int mes, int i, int relleno = 0) {
  // Amounts are whole cents, and the tax is cut down to the cent: row 1 gives base 8,919 (89.19),
  // tax 8,919 * 18 / 100 = 1,605 (16.05) and total 105.24. The product i * 7,919 fits an int up to
  // i = 271,181; the highest index used here is 119,999.
  const int base = 1'000 + (i * 7'919) % 500'000, igv = base * 18 / 100;
  // The day, 1 + i % 28, exists in every month, February included. The voucher number never
  // restarts and the series grows by one every 10,000 rows: month 3 with i = 12,345 gives
  // CAR030012345, 26/03/2024, F031, number 12346, supplier 20000100445.
  return fmt::format("{}|BENCH SAC|2024{:02}|CAR{:02}{:07}|{:02}/{:02}/2024||01|F{:03}||{}||6|20{:09}|PROVEEDOR {} SAC{}|"
                     "{}.{:02}|{}.{:02}|||||||||{}.{:02}|PEN|1.000|\n",
                     ruc, mes, mes, i, 1 + i % 28, mes, mes * 10 + i / 10'000, 1 + i, 100'000 + i % 700, i % 700,
                     std::string(static_cast<std::size_t>(relleno), 'X'), base / 100, base % 100, igv / 100, igv % 100,
                     (base + igv) / 100, (base + igv) % 100);
}

std::string nombre_registro(int mes, bool rce, bool filas) {
  // The digit before the final 12 is 1 for a register with rows and 0 for an empty one, so `filas`
  // must agree with the content sent. March's purchases with rows give
  // LE2010000000120240300080400021112.txt.
  return fmt::format("LE{}2024{:02}00{}021{}12.txt", ruc, mes, rce ? "080400" : "140400", filas ? 1 : 0);
}

// Month 0 asks control_sire for the whole year; 1 to 12 name a single month.
Json periodo(int mes) { return {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}}; }

// The answer without what each run makes anew (ids and times, and the signature over them), so
// that its checksum is the same on the same data.
Json sin_lo_de_la_corrida(const Json& j) {
  // Strings are judged by shape alone. The length tests come first, so the indexing stays inside
  // the text. A plain date such as 2024-03-28 has ten characters and is kept, while a longer text
  // with a T after the date is masked as a time.
  if (j.is_string()) {
    const std::string& t = j.get_ref<const std::string&>();
    const bool uuid = t.size() == 36 && t[8] == '-' && t[13] == '-' && t[18] == '-' && t[23] == '-';
    const bool instante = t.size() > 19 && t[4] == '-' && t[10] == 'T';
    return uuid || instante ? Json("·") : j;
  }
  // An array starts empty and is refilled in its own order. An object is copied whole and its
  // values are then replaced in place, so its keys stay as they are, even one shaped like an id.
  // Numbers, booleans and null pass through unchanged.
  Json r = j.is_array() ? Json::array() : j;
  if (j.is_array())
    for (const auto& x : j) r.push_back(sin_lo_de_la_corrida(x));
  else if (j.is_object())
    for (auto& [k, v] : r.items()) v = k == "firma" ? Json("·") : sin_lo_de_la_corrida(v);
  return r;
}

// Times are in seconds; `bytes` is what the last run returned, not a sum or an average.
struct Medida {
  double mediana, mejor;
  std::size_t bytes;
};
template <class F>
Medida medir(int veces, F&& f) {
  // `f` must return a size and `veces` must be at least 1, because the first sorted time is read
  // without a check.
  std::vector<double> t;
  std::size_t bytes = 0;
  for (int i = 0; i < veces; ++i) {
    const auto inicio = Reloj::now();
    bytes = f();
    t.push_back(segundos(inicio));
  }
  std::sort(t.begin(), t.end());
  // With three runs, index 3 / 2 = 1 is the middle time. An even count would give the upper of the
  // two middle ones.
  return {t[t.size() / 2], t[0], bytes};
}

}  // namespace

int main(int argc, char** argv) {
  zulk::bench::nombre_programa = "bench_sire_mes";
  // An argument other than "archivo" is ignored and the full benchmark runs.
  const bool solo_archivo = argc > 1 && std::string(argv[1]) == "archivo";
  const int primer_mes = solo_archivo ? 12 : 1;
  // Line buffering shows progress as it happens even when the output goes to a file or a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const fs::path casa = zulk::bench::carpeta_temporal("sire-mes");
  auto [o, servidor, pool] = zulk::bench::iniciar_con_esquema(casa);
  auto superusuario = [&](const std::string& sql) { return zulk::bench::primer_valor(*pool, sql); };
  zulk::bench::crear_administrador(*pool, "usuario0");
  zulk::bench::Equipo admin(casa / "equipo", o.puerto, pool, "usuario0");
  admin.ok("crear_empresa", {{"ruc", ruc}, {"nombre", "Bench"}, {"direccion", "Lima"}, {"moneda", "PEN"},
                             {"ejercicio", 2024}, {"origen", "base"}});
  // The result is dropped, so a refusal to open a month does not stop the run here. The twelve
  // months are requested in the "archivo" mode too.
  for (int mes = 1; mes <= 12; ++mes) (void)admin.llamar("abrir_periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}});
  fmt::print("Company from \"base\" ({} accounts), the twelve months of 2024.\n",
             superusuario(fmt::format("SELECT count(*) FROM empresa_{}.plan_cuentas", ruc)));
  // The voucher balances because the total is built as base plus tax: row 1 debits 89.19 to 6011
  // and 16.05 to 40111, and credits 105.24 to 4212. The account and base mappings given to
  // contabilizar_documentos below must match these lines and codes.
  const std::string plantilla = admin.ok("guardar_plantilla", {{"empresa", ruc}, {"datos", {
      {"codigo", "TRES"}, {"nombre", "Compras"}, {"moneda", "PEN"}, {"subdiario", "Compras"},
      {"bases", {{{"codigo", "B1"}, {"concepto", "Total"}, {"origen", "total"}, {"defecto", ""}},
                 {{"codigo", "B2"}, {"concepto", "Base"}, {"origen", "base"}, {"defecto", ""}},
                 {{"codigo", "B3"}, {"concepto", "IGV"}, {"origen", "igv"}, {"defecto", ""}}}},
      {"lineas", {{{"cuenta", "6011"}, {"lado", "debe"}, {"formula", "B2"}, {"importe", ""}},
                  {{"cuenta", "40111"}, {"lado", "debe"}, {"formula", "B3"}, {"importe", ""}},
                  {{"cuenta", "4212"}, {"lado", "haber"}, {"formula", "B1"}, {"importe", ""}}}}}}});
  // Used for the set-up steps that call the library directly instead of going through a command.
  auto sesion = admin.estado->pool_sesion.copiar();

  const auto preparacion = Reloj::now();
  double s_propuestas = 0;
  for (int mes = primer_mes; mes <= 12; ++mes) {
    // One text serves twice, parsed as the month's proposal and archived as its register, which is
    // what keeps the two equal row by row.
    std::string txt;
    for (int i = 0; i < por_mes; ++i) txt += fila_rce(mes, i);
    const comandos::Periodo p{ruc, 2024, mes};
    const std::string aaaamm = fmt::format("2024{:02}", mes);
    comandos::Propuesta propuesta;
    if (auto r = sire::leer_txt_propuesta(propuesta, txt, ruc, aaaamm, "", comandos::Libro::RCE); !r) morir(r.error());
    Json docs = Json::array();
    for (const auto& d : propuesta.documentos) docs.push_back(d);
    // The documents must be in before the batch vouchers, which book them.
    if (auto r = documentos::recibir_documentos(*sesion, p, "SIRE", docs, true, comandos::Libro::RCE); !r) morir(r.error());
    zulk::bench::contabilizar_documentos(admin, *pool, ruc, 2024, mes, "TRES", plantilla, fmt::format("2024-{:02}-28", mes),
                                         {{"6011", true, "base"}, {"40111", true, "igv"}, {"4212", false, "total"}},
                                         {{"B1", "total"}, {"B2", "base"}, {"B3", "igv"}}, por_lote);
    // The version is read before the clock starts and handed to the save, so `s_propuestas` adds
    // up the saves alone.
    auto version = sire::version_preliminar(*sesion, p, comandos::Libro::RCE);
    if (!version) morir(version.error());
    const auto t_propuesta = Reloj::now();
    if (auto g = sire::guardar_propuesta(*sesion, p, comandos::Libro::RCE, "Archivo", propuesta, *version); !g)
      morir(g.error());
    s_propuestas += segundos(t_propuesta);
    // Purchases get the month's rows; sales get a single line break and a file name with the digit
    // 0. Both are a first register for their book and month, so `anterior` is "0"; the later
    // archives of December pass the latest id instead.
    for (const bool rce : {true, false})
      admin.ok("archivar_sire", {{"periodo", periodo(mes)}, {"libro", rce ? "RCE" : "RVIE"}, {"anterior", "0"},
                                 {"archivo", {{"nombre", nombre_registro(mes, rce, rce)},
                                              {"contenido", comun::a_base64(rce ? txt : "\n")}}},
                                 {"constancia", nullptr}});
    fmt::print("  month {:2}: {} documents, vouchers, proposal and registers ({:.0f} s so far)\n", mes, por_mes,
               segundos(preparacion));
  }
  // Gives the planner statistics on the rows just loaded, so the plans measured below do not rest
  // on those of near-empty tables.
  superusuario("ANALYZE");
  {
    // What the stored rows cost a store: computing them for the twelve proposals.
    const auto t = Reloj::now();
    superusuario("SELECT count(public.sire_filas(propuesta, libro)) FROM public.sire_preliminares");
    fmt::print("guardar_propuesta of 12 proposals of {} rows: {:.3f} s in all; their rows computed alone: {:.3f} s "
               "({})\n",
               por_mes, s_propuestas, segundos(t), carga());
  }
  fmt::print("Set-up: {} tax documents and vouchers, {:.0f} s ({}).\n", superusuario("SELECT count(*) FROM public.documentos_tributarios"),
             segundos(preparacion), carga());
  // These sizes include indexes and out-of-line storage, where large JSON values usually end up.
  fmt::print("Data: documents {}, vouchers {}, journal lines {}, proposals {}, archived registers {}.\n\n",
             superusuario("SELECT pg_size_pretty(pg_total_relation_size('public.documentos_tributarios'))"),
             superusuario("SELECT pg_size_pretty(pg_total_relation_size('public.comprobantes'))"),
             superusuario("SELECT pg_size_pretty(pg_total_relation_size('public.partidas'))"),
             superusuario("SELECT pg_size_pretty(pg_total_relation_size('public.sire_preliminares'))"),
             superusuario("SELECT pg_size_pretty(pg_total_relation_size('public.sire_soportes'))"));

  if (!solo_archivo) {
    auto huella = [&](const std::string& respuesta) {
      auto c = pool->tomar();
      if (!c) morir(db::mensaje_de_error(c.error()));
      // The text travels as a parameter, so quotes in the answer need no escaping. The callers
      // compute the checksum after `medir` has returned, outside the measured time.
      auto r = (*c)->ejecutar("SELECT md5($1)", sin_lo_de_la_corrida(Json::parse(respuesta)).dump());
      if (!r) morir(db::mensaje_de_error(r.error()));
      return std::string(r->texto(0, 0));
    };
    // The floor: the same rows read plainly, without a rule. Each month's latest proposal and
    // definitive register expanded, its documents with their vouchers, and those vouchers' lines.
    auto lectura_plana = [&](int desde, int hasta) {
      // Taking a field from each JSON value makes the server open it instead of merely counting
      // rows. DISTINCT ON with the id descending keeps the newest register per month and book.
      // With 10,000 rows per source and one voucher link per document, March adds up to 10,000 +
      // 10,000 + 3 * 10,000 = 50,000 values.
      return superusuario(fmt::format(R"(
        SELECT (SELECT count(e.value -> 'car') FROM public.sire_preliminares s
                CROSS JOIN LATERAL jsonb_array_elements(s.propuesta -> 'documentos') e
                WHERE s.ruc = '{0}' AND s.ejercicio = 2024 AND s.mes BETWEEN {1} AND {2})
             + (SELECT count(e.value -> 'car')
                FROM (SELECT DISTINCT ON (s.mes, s.libro) s.contenido FROM public.sire_soportes s
                      WHERE s.ruc = '{0}' AND s.ejercicio = 2024 AND s.mes BETWEEN {1} AND {2} AND s.clase = 'registro'
                      ORDER BY s.mes, s.libro, s.id DESC) s
                CROSS JOIN LATERAL jsonb_array_elements(s.contenido -> 'documentos') e)
             + (SELECT count(d.datos -> 'total') + count(c.solicitud -> 'lineas') + count(l.debe)
                FROM public.documentos_tributarios d
                JOIN public.documentos_asientos a ON a.documento = d.id
                JOIN public.comprobantes c ON c.id = a.comprobante
                CROSS JOIN LATERAL (SELECT sum(p.debe) AS debe FROM public.partidas p WHERE p.comprobante = c.id) l
                WHERE d.ruc = '{0}' AND d.ejercicio = 2024 AND d.mes BETWEEN {1} AND {2}))",
                                      ruc, desde, hasta));
    };
    std::string respuesta;
    // Each run overwrites `respuesta`, so the checksum printed afterwards is that of the third
    // answer.
    const auto anio = medir(3, [&] {
      respuesta = admin.texto_sin_limite("control_sire", {{"periodo", periodo(0)}});
      return respuesta.size();
    });
    // The length returned here is that of the count's text and is not used; it just meets what
    // `medir` expects.
    const auto piso_anio = medir(3, [&] { return lectura_plana(1, 12).size(); });
    fmt::print("control_sire of the year:  median {:.3f} s of 3 (best {:.3f} s), reply {:.1f} kB, checksum {} ({})\n",
               anio.mediana, anio.mejor, anio.bytes / 1e3, huella(respuesta), carga());
    // The plain reading runs once more here, untimed, to print how many values it counts.
    fmt::print("  floor, the same rows read plainly ({} values): median {:.3f} s; control {:.1f}x the floor\n",
               lectura_plana(1, 12), piso_anio.mediana, anio.mediana / piso_anio.mediana);
    {
      // Of the year, the twelve month reports alone: the summaries with their counts given, as the
      // control calls them once the year's comparison is done.
      const std::string informes = fmt::format(
          "SELECT md5(jsonb_agg(public.sire_informe('{}', 2024, m, false, '{{}}') ORDER BY m)::text) "
          "FROM generate_series(1, 12) m", ruc);
      const auto meses = medir(3, [&] { return superusuario(informes).size(); });
      fmt::print("  of it, the twelve month reports with their counts given: median {:.3f} s of 3 (best {:.3f} s)\n",
                 meses.mediana, meses.mejor);
    }
    std::string firma;
    const auto mes = medir(3, [&] {
      respuesta = admin.texto_sin_limite("control_sire", {{"periodo", periodo(3)}});
      // cierre_sire below is given this signature, taken from the last control answer for March.
      firma = Json::parse(respuesta)["firma"];
      return respuesta.size();
    });
    const auto piso_mes = medir(3, [&] { return lectura_plana(3, 3).size(); });
    fmt::print("control_sire of March:     median {:.3f} s of 3 (best {:.3f} s), reply {:.1f} MB, state {}, checksum {} ({})\n",
               mes.mediana, mes.mejor, mes.bytes / 1e6, Json::parse(respuesta)["estado"].dump(), huella(respuesta), carga());
    fmt::print("  floor, the same rows read plainly ({} values): median {:.3f} s; control {:.1f}x the floor\n",
               lectura_plana(3, 3), piso_mes.mediana, mes.mediana / piso_mes.mediana);
    {
      const auto t = Reloj::now();
      // Runs after March's readings, which therefore see the month before this closing. A refusal
      // is not fatal: its message is printed where "closed" would be.
      auto r = admin.llamar("cierre_sire", {{"periodo", periodo(3)}, {"cerrar", true}, {"firma", firma},
                                            {"motivo", "Cierre de prueba"}});
      fmt::print("cierre_sire of March (period row held the whole call): {:.3f} s, {} ({})\n", segundos(t),
                 r.ok ? std::string("closed") : r.valor, carga());
    }
  }
  {
    // The 330 padding characters add 16.5 MB over 50,000 rows, which makes up most of the file.
    auto registro_grande = [](int desde) {
      std::string txt;
      for (int i = 0; i < 50'000; ++i) txt += fila_rce(12, desde + i, 330);
      return txt;
    };
    const std::string grande = registro_grande(20'000);
    const Json archivo = {{"nombre", nombre_registro(12, true, true)}, {"contenido", comun::a_base64(grande)}};
    auto anterior = [&] {
      // Asked again for every archive, since each one must name the register that is the latest at
      // that moment.
      return superusuario("SELECT max(id) FROM public.sire_soportes WHERE mes = 12 AND libro = 'RCE' AND clase = 'registro'");
    };
    // The floor: the register read as the command reads it, and the same version stored plainly.
    const comandos::Consulta consulta{"202412", comandos::Libro::RCE, "PEN", std::nullopt};
    // The content is still base64 here, as the command receives it, so the reading floor starts
    // from the same input.
    const std::vector<comandos::Parte> partes = {{archivo["nombre"], archivo["contenido"], ""}};
    const auto t_lectura = Reloj::now();
    auto leido = sire::leer_archivo_control(consulta, ruc, partes, true);
    // Two failures are told apart: an error from the reader, and a reading that succeeded but
    // found no register. The inner value is looked at only once the outer one is known to hold.
    if (!leido || !*leido) morir("leer_archivo_control: " + (leido ? std::string("no register") : leido.error()));
    const double s_lectura = segundos(t_lectura);
    double s_guardado = 0;
    {
      auto c = pool->tomar();
      if (!c) morir(db::mensaje_de_error(c.error()));
      (void)zulk::bench::Sql{**c}("CREATE TABLE public.bench_soportes (archivos jsonb, contenido jsonb)");
      // Both JSON texts are built before the clock starts, so the storing floor is the INSERT
      // alone, into a table without indexes.
      const db::Param p[] = {db::Param::jsonb(comandos::escribir_texto(partes)),
                             db::Param::jsonb(comandos::escribir_texto(**leido))};
      const auto t_guardado = Reloj::now();
      if (auto r = (*c)->ejecutar_con("INSERT INTO public.bench_soportes VALUES ($1, $2)", p); !r)
        morir(db::mensaje_de_error(r.error()));
      s_guardado = segundos(t_guardado);
      (void)zulk::bench::Sql{**c}("DROP TABLE public.bench_soportes");
    }
    auto archivar = [&](const Json& a) {
      const auto t = Reloj::now();
      auto r = admin.llamar("archivar_sire", {{"periodo", periodo(12)}, {"libro", "RCE"}, {"anterior", anterior()},
                                              {"archivo", a}, {"constancia", nullptr}});
      // Unlike the closing, a failed archive ends the run, as its time would mean nothing.
      if (!r.ok) morir("archivar_sire: " + r.valor);
      return segundos(t);
    };
    const double s_archivo = archivar(archivo);
    fmt::print("archivar_sire of a {:.1f}-MB register of 50,000 rows ({:.1f} MB of base64): {:.3f} s ({})\n",
               grande.size() / 1e6, archivo["contenido"].get<std::string>().size() / 1e6, s_archivo, carga());
    fmt::print("  floor, reading it ({:.3f} s) and storing the same version plainly ({:.3f} s): {:.3f} s; archive {:.1f}x "
               "the floor\n",
               s_lectura, s_guardado, s_lectura + s_guardado, s_archivo / (s_lectura + s_guardado));
    if (solo_archivo) {
      // Rows 70,000 to 119,999, beyond both the set-up and the first large register. Archiving the
      // same content twice more then shows the cost when its documents are no longer new.
      const Json otro = {{"nombre", archivo["nombre"]}, {"contenido", comun::a_base64(registro_grande(70'000))}};
      fmt::print("  another register of 50,000 new documents: {:.3f} s ({})\n", archivar(otro), carga());
      for (int vez = 1; vez <= 2; ++vez)
        fmt::print("  the same register again: {:.3f} s ({})\n", archivar(otro), carga());
    }
  }
  if (!solo_archivo) {
    {
      std::string subida;
      // Rows 30,000 to 79,999 of November, while the set-up stored 0 to 9,999, so the lookup finds
      // none of these vouchers among that month's set-up documents.
      for (int i = 0; i < 50'000; ++i) subida += fila_rce(11, 30'000 + i);
      const std::string contenido = comun::a_base64(subida);
      const auto t = Reloj::now();
      const std::string r =
          admin.texto_sin_limite("consultar_sire", {{"periodo", periodo(11)}, {"libro", "RCE"}, {"contenido", contenido}});
      fmt::print("consultar_sire of an uploaded {:.1f}-MB file of 50,000 rows against {} documents: {:.3f} s, reply {:.1f} MB "
                 "({})\n",
                 subida.size() / 1e6, superusuario("SELECT count(*) FROM public.documentos_tributarios"), segundos(t),
                 r.size() / 1e6, carga());
    }
  }

  // The server goes first, because it was started on this folder and must not be running while its
  // files are deleted.
  servidor.reset();
  fs::remove_all(casa);
  return 0;
}
