// The migration's reading at copy size: leer_dbf plus a scan of every field of a
// 499,999-record CLIBRO2 beside pgdbf turning the same file into COPY text, and
// revisar_migracion through the dispatcher on a copy of 3 years × 120,000 vouchers and on
// one near the 384 MiB selection limit. Figures: wall time, MB/s and peak memory, the review's
// beside the size of the tables it read; the fingerprint and a digest of the preview show that
// the result stayed the same.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <fmt/core.h>

#include "comun.hpp"
#include "generador_copia.hpp"
#include "servidor.hpp"
#include "app/estado.hpp"
#include "auth/credenciales.hpp"
#include "comandos/despacho.hpp"
#include "comun/llamadas.hpp"
#include "db/esquema.hpp"
#include "migracion/dbf.hpp"
#include "migracion/escritor_json.hpp"

namespace fs = std::filesystem;
using zulk::bench::morir;
using zulk::bench::Reloj;
using zulk::bench::segundos;

namespace {

// The process's peak resident memory is reset here and read after the phase; memory freed
// by an earlier phase goes back to the system first.
void reiniciar_pico() {
  // The order of the two steps matters: the new peak starts from whatever is resident at that
  // moment, so pages still held by the allocator would raise it.
  malloc_trim(0);
  // On Linux, writing 5 here sets VmHWM back to the current resident size. The temporary stream
  // closes at the end of the statement, so the write has reached the kernel before the caller goes
  // on.
  std::ofstream("/proc/self/clear_refs") << "5";
}
// The key must carry its colon and match the start of a line. stod skips the padding and stops at
// the unit, and the kernel's kB become MiB: "VmRSS:   20480 kB" gives 20.0. A key that isn't found
// gives 0.
double megas_de(const char* clave) {
  std::ifstream f("/proc/self/status");
  std::string linea;
  while (std::getline(f, linea))
    if (linea.starts_with(clave)) return std::stod(linea.substr(linea.find(':') + 1)) / 1024.0;
  return 0;
}

std::uint64_t tamano_de(const fs::path& carpeta) {
  std::uint64_t t = 0;
  for (const auto& e : fs::recursive_directory_iterator(carpeta))
    if (e.is_regular_file()) t += e.file_size();
  return t;
}

// Measures in one process, in this order: write the file, reset the peak, load, scan, then run
// pgdbf on the same file. The load and the scan share one start time, so the second figure
// includes the first.
void leer_clibro2(const fs::path& casa) {
  const fs::path carpeta = casa / "clibro2";
  {
    // The inner block ends the writer's life before the file is measured and read.
    zulk::pruebas::EscritorDbf t(carpeta / "CLIBRO2.DBF", zulk::pruebas::disenos::clibro2);
    // Four records in a row share a voucher code: records 0 to 3 get 0000000001, records 4 to 7
    // get 0000000002. Odd records go to 7011 with "H", even ones to 1212 with an empty DH. Record
    // 9005 has the amount 105.05, since 100 + 9005 % 9000 is 105 and 9005 % 100 is 05.
    for (std::uint64_t i = 0; i < zulk::migracion::registros_maximos_dbf; ++i)
      t.fila(zulk::pruebas::valores_linea({.codigo = fmt::format("{:010d}", i / 4 + 1), .cuenta = i % 2 ? "7011" : "1212",
                                           .sol = fmt::format("{}.{:02}", 100 + i % 9000, i % 100), .dh = i % 2 ? "H" : "",
                                           .cc = i % 3 ? "" : "ADM"}));
  }
  const double mb = static_cast<double>(fs::file_size(carpeta / "CLIBRO2.DBF")) / 1e6;
  reiniciar_pico();
  // Taken after the reset, so that subtracting it from the later peak leaves only what reading
  // added.
  const double base = megas_de("VmRSS:");
  auto t0 = Reloj::now();
  auto tabla = zulk::migracion::leer_dbf(carpeta, "CLIBRO2.DBF", "CODIGO:C CUENTA:C SOL:N DOL:N DH:C ESTADO:N CC:C");
  if (!tabla) morir(zulk::migracion::mensaje_de_migracion(tabla.error()));
  const double lectura = segundos(t0);
  // Adding up the field sizes gives the scan a result that is printed, so its work can't be
  // dropped as unused.
  std::uint64_t bytes = 0;
  std::vector<zulk::migracion::Columna> columnas;
  // Columns are looked up by name once, outside the record loop, so the scan pays only for reading
  // fields.
  for (const char* c : {"CODIGO", "CUENTA", "SOL", "DOL", "DH", "ESTADO", "CC"}) columnas.push_back(tabla->columna(c));
  for (std::uint64_t i = 0; i < tabla->cantidad(); ++i) {
    const auto r = tabla->registro(i);
    if (!r.vivo()) continue;
    for (const auto& c : columnas) bytes += zulk::migracion::campo_dbf(r, c).size();
  }
  const double total = segundos(t0);
  const double pico = megas_de("VmHWM:") - base;
  fmt::print("CLIBRO2: {} records, {:.1f} MB ({} field bytes)\n", tabla->cantidad(), mb, bytes);
  fmt::print("  leer_dbf:                 {:.3f} s, {:.0f} MB/s\n", lectura, mb / lectura);
  fmt::print("  leer_dbf + every field:   {:.3f} s, {:.0f} MB/s, peak {:.1f} MB above the {:.1f} MB before\n", total,
             mb / total, pico, base);
  // Lets go of the loaded table once its peak has been read, before the external program runs.
  tabla = {};

  if (std::system("command -v pgdbf >/dev/null 2>&1") != 0) {
    fmt::print("  pgdbf:                    not installed (scripts/setup installs it)\n");
    return;
  }
  t0 = Reloj::now();
  const std::string orden = fmt::format("pgdbf -s CP1252 '{}' > /dev/null 2>&1", (carpeta / "CLIBRO2.DBF").string());
  // The time includes starting the shell and pgdbf, but the text goes to /dev/null, so no output
  // file is written.
  const int r = std::system(orden.c_str());
  const double pg = segundos(t0);
  if (r != 0) fmt::print("  pgdbf:                    failed ({})\n", r);
  else fmt::print("  pgdbf to COPY text:       {:.3f} s, {:.0f} MB/s\n", pg, mb / pg);
}

// Unwraps a result or ends the run, naming the step that failed. Database errors add their own
// message; other error types give only the step. morir must not return, because the value is read
// right after it. With a void T there is nothing to hand back.
template <class T, class E>
T exigir(std::expected<T, E>&& r, const char* que) {
  if (!r) {
    if constexpr (std::is_same_v<E, zulk::db::ErrorBd>) morir(std::string(que) + ": " + zulk::db::mensaje_de_error(r.error()));
    else morir(std::string(que));
  }
  if constexpr (!std::is_void_v<T>) return std::move(*r);
}

void revisar(zulk::comandos::Despachador& d, const zulk::bench::OpcionesCopia& o, const char* nombre) {
  auto t0 = Reloj::now();
  const auto c = zulk::bench::generar_copia(o);
  const double generada = segundos(t0);
  const std::uint64_t tablas = tamano_de(c.work);
  const zulk::comandos::Json pedido = {{"sistema", "mastercont"},
                                       {"carpetas", {{"Data", c.data.string()}, {"Work~", c.work.string()}}},
                                       {"ruc", o.ruc},
                                       {"ejercicios", o.ejercicios}};
  // Comes after the copy is generated and measured, so the generator's memory stays out of the
  // review's peak.
  reiniciar_pico();
  const double base = megas_de("VmRSS:");
  t0 = Reloj::now();
  auto r = std::make_shared<zulk::pruebas::RespuestaGrabada>();
  if (!d.despachar({"revisar_migracion", "main", zulk::comandos::Json{{"avance", "__CHANNEL__:1"}, {"pedido", pedido}}, "", {}, r}))
    morir("revisar_migracion not found");
  r->esperar(std::chrono::seconds(3600));
  const double tiempo = segundos(t0);
  // Read before the reply is parsed, so the JSON tree built below counts neither here nor in the
  // time.
  const double pico = megas_de("VmHWM:") - base;
  if (!r->ok) morir(std::string("revisar_migracion: ") + r->valor);
  const auto vista = zulk::comandos::Json::parse(r->valor);
  fmt::print("{}: {} years × {} vouchers, {:.1f} MB ({:.1f} MiB) of tables (generated in {:.1f} s)\n", nombre,
             o.ejercicios.size(), o.asientos, static_cast<double>(tablas) / 1e6, static_cast<double>(tablas) / 1048576,
             generada);
  // Both sides of the ratio are in MiB: a peak of 192 over 384 of tables prints 0.50×.
  fmt::print("  revisar_migracion:        {:.2f} s, peak {:.0f} MiB above the {:.0f} MiB before ({:.2f}× the tables); {} "
             "vouchers, {} lines, {} pending, preview {} bytes; {}\n",
             tiempo, pico, base, pico / (static_cast<double>(tablas) / 1048576),
             vista["asientos"].get<std::uint64_t>(), vista["partidas"].get<std::uint64_t>(),
             vista["pendientes"].get<std::uint64_t>(), r->valor.size(), zulk::bench::carga());
  // The digest covers the raw reply text, so even a change in key order or number format alters
  // it.
  zulk::migracion::SalidaSha256 digesto;
  digesto.poner(r->valor);
  fmt::print("  fingerprint {}, preview digest {}\n", vista["huella"].get<std::string>(), digesto.hexadecimal());
  fs::remove_all(o.carpeta);
}

}  // namespace

int main() {
  zulk::bench::nombre_programa = "bench_migracion";
  const fs::path casa = zulk::bench::carpeta_temporal("migracion");
  // Runs before the server, the pools and the dispatcher exist, which keeps them out of its memory
  // baseline.
  leer_clibro2(casa);
  fs::remove_all(casa / "clibro2");

  auto o = zulk::bench::opciones_servidor(casa);
  auto cuenta = zulk::db::cuenta_del_motor();
  if (!cuenta) morir(cuenta.error());
  if (auto m = zulk::db::instalar_motor(o.distribucion, o.carpeta_motores, *cuenta); !m) morir("unpack: " + m.error());
  auto servidor = zulk::db::iniciar_servidor_bd(o);
  if (!servidor) morir(servidor.error().mensaje + " (" + servidor.error().causa + ")");
  zulk::bench::parar_al_terminar(*servidor);
  const auto su = zulk::bench::opciones_superusuario(o);
  {
    auto c = exigir(zulk::db::Conexion::conectar(su.conexion), "connect");
    auto guiones = zulk::db::preparar_guiones(zulk::db::guiones_del_programa());
    if (!guiones) morir(guiones.error());
    exigir(zulk::db::instalar_esquema(c, *guiones), "schema");
    // The same password goes into the application's user row, the database role's verifier and the
    // session pool's key below. Changing it in one place only would break the administrator's
    // session.
    const std::string hash = exigir(zulk::auth::hash_clave_app("clave-bench"), "hash");
    exigir(c.ejecutar("INSERT INTO public.usuarios_sistema (username, nombre_completo, password_hash, es_admin) "
                      "VALUES ('admin', 'Administrador', $1, true)",
                      hash),
           "user");
    exigir(c.ejecutar("SELECT public.zulk_enable_login('admin', $1)", zulk::auth::verificador_scram("clave-bench")), "role");
  }
  // The server computer with the administrator's session, as after `login`.
  auto estado = std::make_shared<zulk::app::AppState>();
  estado->pool_servidor.poner(std::make_shared<zulk::db::Pool>(su));
  // Copies the superuser's options and replaces only the user and password, so both pools reach
  // the same server.
  auto sesion = su;
  sesion.conexion.usuario = zulk::auth::rol_de_usuario("admin");
  sesion.conexion.clave = zulk::auth::clave_de_rol("clave-bench");
  estado->pool_sesion.poner(std::make_shared<zulk::db::Pool>(sesion));
  zulk::pruebas::AppFalsa app;
  zulk::comandos::Despachador d(zulk::comandos::tabla_de_comandos(), app, estado);

  // The folders are part of the fingerprint: the copies go where every run of this build puts them.
  const fs::path copias = fs::path(ZULK_CONSTRUCCION) / "bench-migracion";
  revisar(d, {.carpeta = copias / "tres", .ejercicios = {2022, 2023, 2024}, .asientos = 120'000, .descuadres = 100},
          "copy of 3 years");
  revisar(d, {.carpeta = copias / "limite", .ejercicios = {2017, 2018, 2019, 2020, 2021, 2022, 2023, 2024},
              .asientos = 120'000, .descuadres = 100},
          "copy near the 384 MiB limit");

  // The dispatcher stops before the server its commands use, and both stop before the folders are
  // deleted.
  d.detener();
  (void)(*servidor)->detener();
  // With an error code, a folder that can't be removed doesn't throw after the figures are
  // printed.
  std::error_code ec;
  fs::remove_all(casa, ec);
  fs::remove_all(copias, ec);
  return 0;
}
