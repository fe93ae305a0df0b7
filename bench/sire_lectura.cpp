// SIRE proposal files and the preliminary register on a throwaway server, in a company made
// from the PCGE chart ("base"): reading a generated 50,000-row RCE TXT and the same inside a
// ZIP (MB per second and peak memory, each in a child process of its own), beside PostgreSQL's
// COPY ... (DELIMITER '|') of the same file into a scratch table and `unzip -p` of the same
// ZIP; storing the 50,000 rows with sire_foto; and the review panel (sire_panel_lectura) of a
// month with 10,000 local documents, each booked by a batch voucher.
//
//   bench_sire_lectura
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "comun.hpp"
#include "equipo.hpp"
#include "lotes.hpp"
#include "servidor.hpp"
#include "comun/zip.hpp"
#include "documentos/recepcion.hpp"
#include "sire/archivo.hpp"
#include "sire/preliminar.hpp"

namespace fs = std::filesystem;
using namespace zulk;
using comandos::Json;
using zulk::bench::en_hijo;
using zulk::bench::morir;
using zulk::bench::pico_kib;
using zulk::bench::Reloj;
using zulk::bench::segundos;

namespace {

// The company's number, written in each generated row, passed to the readers and part of the
// schema name "empresa_20100000001".
constexpr const char* ruc = "20100000001";
constexpr int filas = 50'000;
// At most `filas`, since the documents are the first rows of the parsed proposal. The panel labels
// in main spell out both figures as text and don't follow a change here.
constexpr int locales = 10'000;
constexpr int por_lote = 1'000;

// Row `i` of a March purchase proposal: one of 700 suppliers, a distinct voucher each.
std::string fila_rce(int i) {
  // Amounts are whole hundredths, so the total is exactly base plus igv. Row 1 has base 1,000 +
  // 7,919 = 8,919 and igv 1,605, printed as 89.19, 16.05 and 105.24. The product fits an int up to
  // row 271,181, well above `filas`.
  const int base = 1'000 + (i * 7'919) % 500'000, igv = base * 18 / 100;
  // The row has 27 separators, the last one before the line end, which makes 28 fields with an
  // empty last one; the scratch table for COPY needs the same number of columns. The series runs
  // from F000 to F004, changing every 10,000 rows, and days stay within 1 to 28.
  return fmt::format("{}|BENCH SAC|202403|CAR{:07}|{:02}/03/2024||01|F{:03}||{}||6|20{:09}|PROVEEDOR {} SAC|{}.{:02}|"
                     "{}.{:02}|||||||||{}.{:02}|PEN|1.000|\n",
                     ruc, i, 1 + i % 28, i / 10'000, 1 + i, 100'000 + i % 700, i % 700, base / 100, base % 100,
                     igv / 100, igv % 100, (base + igv) / 100, (base + igv) % 100);
}

// Decimal megabytes: 8,000,000 bytes in 0.05 s give 160 MB/s. Callers pass the size of the text
// even for the ZIP, so the rates compare directly.
std::string mb_s(std::size_t bytes, double s) { return fmt::format("{:.0f} MB/s", bytes / 1e6 / s); }

}  // namespace

int main() {
  zulk::bench::nombre_programa = "bench_sire_lectura";
  // Line buffering sends out each finished line even when the output is a file or a pipe, so
  // little is left pending when a child process starts.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string txt;
  for (int i = 0; i < filas; ++i) txt += fila_rce(i);
  // Holds the very text of `txt` as its single entry, so both readers must yield the same rows.
  const std::string zip = pruebas::zip_de({{"LE2010000000120240300080400021112.txt", txt}});
  fmt::print("RCE proposal of {} rows: TXT {:.1f} MB, ZIP {:.2f} MB.\n\n", filas, txt.size() / 1e6, zip.size() / 1e6);

  const fs::path casa = zulk::bench::carpeta_temporal("sire");
  // First, so that the peak of the children is unzip's alone.
  {
    // The unnamed stream closes at the end of this statement, so the file is complete before unzip
    // opens it.
    std::ofstream(casa / "propuesta.zip", std::ios::binary) << zip;
    const auto t = Reloj::now();
    // The time includes starting the shell and unzip. A missing unzip gives a non-zero status and
    // ends the run.
    if (std::system(("unzip -p '" + (casa / "propuesta.zip").string() + "' > /dev/null").c_str()) != 0) morir("unzip");
    const double s = segundos(t);
    // Covers children already waited for, which system() has done. Linux gives ru_maxrss in KiB,
    // hence the division by 1024.
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    fmt::print("unzip -p:           {:.3f} s, {} of text, peak {:.0f} MB\n", s, mb_s(txt.size(), s), u.ru_maxrss / 1024.0);
  }

  // The readers, each run in a child so that its peak memory is its own.
  auto leer = [&](bool en_zip) {
    return en_hijo([&] {
      // The peak before reading already includes the generated text and ZIP. It is printed beside
      // the final peak and not subtracted from it.
      const long antes = pico_kib();
      const auto t = Reloj::now();
      comandos::Propuesta p;
      auto r = en_zip ? sire::leer_zip_propuesta(p, zip, ruc, "202403", "", comandos::Libro::RCE)
                      : sire::leer_txt_propuesta(p, txt, ruc, "202403", "", comandos::Libro::RCE);
      const double s = segundos(t);
      // Success alone isn't enough: a reader that skipped rows would look faster, so the count
      // must match too.
      if (!r || p.documentos.size() != static_cast<std::size_t>(filas)) morir(r ? "rows were refused" : r.error());
      return fmt::format("{:.3f} s, {} of text, peak {:.0f} MB (at start {:.0f} MB)", s, mb_s(txt.size(), s),
                         pico_kib() / 1024.0, antes / 1024.0);
    });
  };
  fmt::print("leer_txt_propuesta: {}\n", leer(false));
  fmt::print("leer_zip_propuesta: {}\n", leer(true));

  // Started after the readers have been timed, so the server takes no CPU or memory from them.
  auto [o, servidor, pool] = zulk::bench::iniciar_con_esquema(casa);
  auto superusuario = [&](const std::string& sql) { return zulk::bench::primer_valor(*pool, sql); };
  {
    std::string columnas;
    // Builds "c0 text, c1 text" and so on up to c27. COPY rejects a row with more or fewer fields,
    // so 28 must follow any change to the separators in fila_rce.
    for (int k = 0; k < 28; ++k) columnas += fmt::format("{}c{} text", k ? ", " : "", k);
    superusuario("CREATE TABLE public.copia_sire (" + columnas + ")");
    auto c = pool->tomar();
    if (!c) morir(db::mensaje_de_error(c.error()));
    const auto t = Reloj::now();
    // Sends the text from memory, with no file read in the time. In COPY's text format an empty
    // field is stored as an empty string, not as null.
    if (auto r = (*c)->copiar_desde("COPY public.copia_sire FROM STDIN (DELIMITER '|')", txt); !r)
      morir(db::mensaje_de_error(r.error()));
    const double s = segundos(t);
    fmt::print("COPY (DELIMITER '|') into a scratch table of 28 text columns: {:.3f} s, {}\n\n", s, mb_s(txt.size(), s));
  }

  zulk::bench::crear_administrador(*pool, "usuario0");
  zulk::bench::Equipo admin(casa / "equipo", o.puerto, pool, "usuario0");
  // The company comes first because the period belongs to it. The reply to opening the period is
  // discarded, so the run goes on whatever it says.
  admin.ok("crear_empresa", {{"ruc", ruc}, {"nombre", "Bench"}, {"direccion", "Lima"}, {"moneda", "PEN"},
                             {"ejercicio", 2024}, {"origen", "base"}});
  (void)admin.llamar("abrir_periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}});
  fmt::print("Company from \"base\" ({} accounts), March 2024.\n",
             superusuario(fmt::format("SELECT count(*) FROM empresa_{}.plan_cuentas", ruc)));
  // The direct calls to the documentos and sire functions below go through this session's pool,
  // not the superuser's.
  auto sesion = admin.estado->pool_sesion.copiar();
  const comandos::Periodo marzo{ruc, 2024, 3};
  comandos::Propuesta propuesta;
  // Fills the proposal in this process, untimed, for both the intake and the later storing.
  if (auto r = sire::leer_txt_propuesta(propuesta, txt, ruc, "202403", "", comandos::Libro::RCE); !r) morir(r.error());

  // The first 10,000 rows as the month's documents, each booked by a voucher of a batch.
  {
    // The JSON is built before the clock starts, so only the intake call is measured.
    Json docs = Json::array();
    for (int i = 0; i < locales; ++i) docs.push_back(propuesta.documentos[static_cast<std::size_t>(i)]);
    const auto t = Reloj::now();
    if (auto r = documentos::recibir_documentos(*sesion, marzo, "SIRE", docs, true, comandos::Libro::RCE); !r)
      morir(r.error());
    fmt::print("Intake of {} documents: {:.1f} s.\n", locales, segundos(t));
  }
  // Both lines use the single base B1, the document's total, so each voucher balances: row 0, with
  // a total of 11.80, gives 11.80 on the debit of 6011 and on the credit of 4212. The version
  // returned is needed for the batch posting.
  const std::string version_plantilla = admin.ok("guardar_plantilla", {{"empresa", ruc}, {"datos", {
      {"codigo", "DOS"}, {"nombre", "Compras en dos líneas"}, {"moneda", "PEN"}, {"subdiario", "Compras"},
      {"bases", {{{"codigo", "B1"}, {"concepto", "Total"}, {"origen", "total"}, {"defecto", ""}}}},
      {"lineas", {{{"cuenta", "6011"}, {"lado", "debe"}, {"formula", "B1"}, {"importe", ""}},
                  {{"cuenta", "4212"}, {"lado", "haber"}, {"formula", "B1"}, {"importe", ""}}}}}}});
  {
    const auto t = Reloj::now();
    // The accounts, sides and base listed here repeat those of the DOS template and must change
    // with it. At 1,000 per batch, 10,000 documents take 10 batches.
    const int n = zulk::bench::contabilizar_documentos(admin, *pool, ruc, 2024, 3, "DOS", version_plantilla, "2024-03-29",
                                                       {{"6011", true, "total"}, {"4212", false, "total"}},
                                                       {{"B1", "total"}}, por_lote);
    fmt::print("Batch posting of {} vouchers in batches of {}: {:.1f} s.\n", n, por_lote, segundos(t));
  }
  // Refreshes the planner's statistics after the bulk load, so the panel queries aren't planned on
  // figures from nearly empty tables.
  superusuario("ANALYZE");

  // Times the whole command, including building the reply text. Index 2 is the median only because
  // there are five sorted runs; the size is that of the last reply.
  auto panel = [&](const char* que) {
    std::vector<double> tiempos;
    std::size_t tamano = 0;
    for (int vez = 0; vez < 5; ++vez) {
      const auto t = Reloj::now();
      tamano = admin.texto("panel_sire", {{"periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}}},
                                          {"libro", "RCE"}, {"soloLectura", true}})
                   .size();
      tiempos.push_back(segundos(t));
    }
    std::sort(tiempos.begin(), tiempos.end());
    fmt::print("panel_sire (sire_panel_lectura), {}: median {:.3f} s of 5 (best {:.3f} s), reply {:.1f} MB\n", que,
               tiempos[2], tiempos[0], tamano / 1e6);
  };
  panel("10,000 local documents with a voucher each, no proposal stored");

  // The stored version is read just before saving and handed to guardar_propuesta as the previous
  // one. The lambda called on the spot lets the string be const and still end the run on an error.
  const std::string anterior = [&] {
    auto v = sire::version_preliminar(*sesion, marzo, comandos::Libro::RCE);
    if (!v) morir(v.error());
    return *v;
  }();
  {
    // Serialized outside the clock just to report the size.
    const std::size_t bytes = sire::texto_guardado(propuesta).size();
    const auto t = Reloj::now();
    if (auto r = sire::guardar_propuesta(*sesion, marzo, comandos::Libro::RCE, "Archivo", propuesta, anterior); !r)
      morir(r.error());
    fmt::print("sire_foto of {} rows ({:.1f} MB of JSON): {:.3f} s\n", filas, bytes / 1e6, segundos(t));
  }
  // Same call and same documents as before, so the difference between the two medians shows what
  // the stored proposal costs the panel.
  panel("the same with the 50,000-row proposal stored");

  // Drops main's own reference to the server; the exit hook holds only a weak one and doesn't keep
  // it alive.
  servidor.reset();
  fs::remove_all(casa);
  return 0;
}
