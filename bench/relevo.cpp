// The SIRE relay on a throwaway server with the fake SUNAT: round trips of queued requests
// with 1 and 20 requesters against executors of about 0 and 2 s, with the database calls the
// polling makes; a 50,000-row proposal through the sealed reply on each side; and a 24-MiB
// ticket download beside curl.
//   bench_relevo [requests per requester]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "comun.hpp"
#include "comun/sunat_falso.hpp"
#include "comun/zip.hpp"
#include "servidor.hpp"
#include "app/estado.hpp"
#include "app/tarea_fondo.hpp"
#include "auth/credenciales.hpp"
#include "auth/sesion.hpp"
#include "comandos/lector.hpp"
#include "db/esquema.hpp"
#include "sire/archivo.hpp"
#include "sire/pedido.hpp"
#include "sire/trabajador.hpp"

namespace fs = std::filesystem;
using namespace zulk;
using zulk::bench::en_hijo;
using zulk::bench::morir;
using zulk::bench::pico_kib;
using zulk::bench::Reloj;
using zulk::bench::segundos;

namespace {

constexpr const char* ruc = "20100070970";
constexpr int requirentes = 20;

double ms(Reloj::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentil(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}


template <class T>
T exigir(std::expected<T, std::string> r, const char* que) {
  if (!r) morir(std::string(que) + ": " + r.error());
  return std::move(*r);
}

std::string uno(db::Pool& pool, const std::string& sql) {
  auto c = pool.tomar();
  if (!c) morir(db::mensaje_de_error(c.error()));
  auto r = (*c)->ejecutar(sql);
  if (!r) morir(sql + ": " + db::mensaje_de_error(r.error()));
  return std::string(r->texto(0, 0));
}

// One round of requests: each requester runs its requests one after another.
void ronda(const char* nombre, std::vector<std::shared_ptr<db::Pool>>& sesiones, int cuantos, int por_cada,
           const std::string& accion, const comandos::Json& carga, db::Pool& servidor) {
  std::vector<std::vector<double>> tiempos(static_cast<std::size_t>(cuantos));
  std::vector<std::thread> hilos;
  const long antes = std::stol(uno(servidor, "SELECT coalesce(sum(calls),0) FROM pg_stat_user_functions WHERE funcname='sire_recoger'"));
  const auto t0 = Reloj::now();
  int fallos = 0;
  std::mutex m;
  for (int i = 0; i < cuantos; ++i)
    hilos.emplace_back([&, i] {
      for (int k = 0; k < por_cada; ++k) {
        const auto t = Reloj::now();
        auto r = sire::pedido_sire(*sesiones[static_cast<std::size_t>(i)], ruc, accion, carga);
        tiempos[static_cast<std::size_t>(i)].push_back(ms(Reloj::now() - t));
        if (!r && accion == "guardar") {
          std::lock_guard l(m);
          if (++fallos == 1) std::fprintf(stderr, "  %s\n", r.error().c_str());
        }
      }
    });
  for (auto& h : hilos) h.join();
  const double total = segundos(t0);
  // Statistics reach the view with a delay: wait until they settle.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  const long despues = std::stol(uno(servidor, "SELECT coalesce(sum(calls),0) FROM pg_stat_user_functions WHERE funcname='sire_recoger'"));
  std::vector<double> todos;
  for (const auto& t : tiempos) todos.insert(todos.end(), t.begin(), t.end());
  fmt::print("  {:<28} {:>2} requesters x {:>2}: p50 {:>7.0f} ms  p95 {:>7.0f} ms  polls {:>5.1f}/s  failures {}\n", nombre,
             cuantos, por_cada, percentil(todos, 0.5), percentil(todos, 0.95), static_cast<double>(despues - antes) / total,
             fallos);
}

std::string filas_rce(int n) {
  std::string t;
  t.reserve(static_cast<std::size_t>(n) * 140);
  for (int i = 0; i < n; ++i)
    t += fmt::format("{}|EMPRESA SAC|202403|CAR{:07}|{:02}/03/2024||01|F{:03}||{}||6|20555555551|PROVEEDOR {} SAC|{}.{:02}|18.00|||||||||"
                     "{}.{:02}|PEN|1.000|\n",
                     ruc, i, 1 + i % 28, i % 1000, 1 + i, i % 97, 100 + i % 9000, i % 100, 118 + i % 9000, i % 100);
  return t;
}


}  // namespace

int main(int argc, char** argv) {
  zulk::bench::nombre_programa = "bench_relevo";
  const int por_cada = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path casa = zulk::bench::carpeta_temporal("relevo");
  setenv("ZULK_HOME", casa.c_str(), 1);

  auto [o, servidor, pool] = zulk::bench::iniciar_con_esquema(casa);
  {
    auto c = pool->tomar();
    if (!c) morir(db::mensaje_de_error(c.error()));
    (void)(*c)->ejecutar_guion("ALTER SYSTEM SET track_functions = 'pl'");
    (void)(*c)->ejecutar("SELECT pg_reload_conf()");
    if (auto r = (*c)->ejecutar("INSERT INTO public.empresas (ruc, razon_social) VALUES ($1, 'Empresa SAC')", ruc); !r)
      morir(db::mensaje_de_error(r.error()));
  }
  std::vector<std::shared_ptr<db::Pool>> sesiones;
  {
    auto c = pool->tomar();
    for (int i = 0; i < requirentes; ++i) {
      const std::string nombre = "jefe" + std::to_string(i), clave = "clave-" + nombre;
      if (auto r = (*c)->ejecutar("INSERT INTO public.usuarios_sistema (username, nombre_completo, password_hash, es_jefe) "
                                  "VALUES ($1, $1, $2, true)",
                                  nombre, auth::hash_clave_app(clave).value());
          !r)
        morir(db::mensaje_de_error(r.error()));
      if (auto r = (*c)->ejecutar("SELECT public.zulk_enable_login($1, $2)", nombre, auth::verificador_scram(clave)); !r)
        morir(db::mensaje_de_error(r.error()));
      db::Parametros p;
      p.puerto = o.puerto;
      p.base = "zulk";
      p.usuario = auth::rol_de_usuario(nombre);
      p.clave = auth::clave_de_rol(clave);
      sesiones.push_back(auth::crear_pool_sesion(p).pool);
    }
  }

  app::AppState estado;
  if (auto r = sire::iniciar_relevo_sire(estado, pool); !r) morir(r.error());
  pruebas::SunatFalso sunat(comandos::Json{{"POST /v1/clientessol/c/oauth2/token/",
                              {{{"estado", 200}, {"cuerpo", {{"access_token", "t"}}}, {"demora", 2000}}}}});
  const comandos::Json credenciales = {{"clientId", "c"}, {"clientSecret", "s"}, {"usuario", "u"}, {"clave", "k"}};

  fmt::print("bench_relevo: relay round trips (poll period 450 ms, 6 in service)\n");
  ronda("executor ~0 s (\"ver\")", sesiones, 1, 20 * por_cada / 3, "ver", nullptr, *pool);
  ronda("executor ~0 s (\"ver\")", sesiones, requirentes, por_cada, "ver", nullptr, *pool);
  ronda("executor ~2 s (\"guardar\")", sesiones, 1, std::max(1, 10 * por_cada / 3), "guardar", credenciales, *pool);
  ronda("executor ~2 s (\"guardar\")", sesiones, requirentes, por_cada, "guardar", credenciales, *pool);
  {
    auto t = estado.trabajador_sire.tomar();
    (*t)->detener();
  }

  // A month's proposal as the server reads, writes and seals it, and as a workstation opens it.
  const std::string txt = filas_rce(50'000);
  const std::string zip = pruebas::zip_de({{"propuesta.txt", txt}});
  const fs::path sellado_en = casa / "sellado.bin";
  sire::ParClaves par;
  sire::nuevo_par(par);
  fmt::print("\nbench_relevo: 50,000-row proposal, TXT {:.1f} MB, ZIP {:.1f} MB\n", txt.size() / 1e6, zip.size() / 1e6);
  fmt::print("  server:    {}\n", en_hijo([&] {
               const long base = pico_kib();
               sire::CajaSire caja;
               (void)sire::caja_sire(caja, par.publica, par.secreta);
               auto t = Reloj::now();
               comandos::Propuesta p;
               if (auto r = sire::leer_zip_propuesta(p, zip, ruc, "202403", "1", comandos::Libro::RCE); !r) morir(r.error());
               const double lectura = ms(Reloj::now() - t);
               t = Reloj::now();
               const std::string json = comandos::escribir_texto(p);
               const double escritura = ms(Reloj::now() - t);
               t = Reloj::now();
               const std::string sellado = sire::sellar_respuesta(caja, json);
               const double sello = ms(Reloj::now() - t);
               std::ofstream(sellado_en, std::ios::binary) << sellado;
               return fmt::format("read ZIP {:.0f} ms, write JSON {:.0f} ms ({:.1f} MB), seal {:.0f} ms, sealed {:.1f} MB, "
                                  "peak {:.0f} MB (at start {:.0f} MB)",
                                  lectura, escritura, json.size() / 1e6, sello, sellado.size() / 1e6, pico_kib() / 1024.0,
                                  base / 1024.0);
             }));
  fmt::print("  requester: {}\n", en_hijo([&] {
               const long base = pico_kib();
               std::ifstream f(sellado_en, std::ios::binary);
               const std::string sellado((std::istreambuf_iterator<char>(f)), {});
               sire::CajaSire caja;
               (void)sire::caja_sire(caja, par.publica, par.secreta);
               auto t = Reloj::now();
               auto abierto = sire::abrir_respuesta(caja, sellado);
               if (!abierto) morir(abierto.error());
               const double apertura = ms(Reloj::now() - t);
               const long tras_abrir = pico_kib();
               t = Reloj::now();
               auto p = comandos::leer_json<comandos::Propuesta>(comandos::Json::parse(*abierto));
               const double lectura = ms(Reloj::now() - t);
               return fmt::format("open and check {:.0f} ms (peak {:.0f} MB), read as Propuesta {:.0f} ms ({} documents), "
                                  "peak {:.0f} MB (at start {:.0f} MB)",
                                  apertura, tras_abrir / 1024.0, lectura, p ? p->documentos.size() : 0, pico_kib() / 1024.0,
                                  base / 1024.0);
             }));

  // One ticket file of the whole 24-MiB budget, through the client and through curl.
  const std::string b = "/v1/contribuyente/migeigv/libros/rvierce/gestionprocesosmasivos/web/masivo/";
  comandos::Json fila = {{"perTributario", "202403"}, {"numTicket", "9"}, {"codEstadoProceso", "06"}, {"codProceso", "1"},
                         {"archivoReporte", {{{"nomArchivoReporte", "f.zip"}, {"codTipoArchivoReporte", "01"}}}}};
  comandos::Json estado_ticket = comandos::Json::object();
  estado_ticket["registros"] = comandos::Json::array({fila});
  comandos::Json archivo = {{"relleno", 25'165'824}};
  pruebas::SunatFalso descarga(comandos::Json{{"GET " + b + "consultaestadotickets", {{{"cuerpo", estado_ticket}}}},
                                              {"GET " + b + "archivoreporte", comandos::Json::array({archivo})}});
  fmt::print("\nbench_relevo: 24-MiB ticket download from the fake SUNAT on loopback\n");
  for (int vuelta = 0; vuelta < 3; ++vuelta) {
    auto cliente = exigir(sire::cliente_sire(comun::Plazo::desde_ahora(std::chrono::seconds(60))), "client");
    const auto t = Reloj::now();
    auto partes = sire::consultar_ticket(cliente, "t", "202403", comandos::Libro::RCE, {{"numTicket", "9"}}, false);
    if (!partes) morir(partes.error());
    const double s = segundos(t);
    const std::string orden = "curl -s -o /dev/null -w '%{time_total}' '" + descarga.url() + b + "archivoreporte'";
    FILE* c = popen(orden.c_str(), "r");
    char salida[64] = {};
    (void)!fgets(salida, sizeof salida, c);
    pclose(c);
    const double curl = std::atof(salida);
    fmt::print("  client {:6.0f} ms ({:.0f} MB/s, ticket query included)   curl {:6.0f} ms ({:.0f} MB/s)\n", s * 1000,
               25.165824 / s, curl * 1000, 25.165824 / curl);
  }
  (void)servidor->detener();
  fs::remove_all(casa);
}
