// Company creation from the PCGE 2020 chart and the warm start (the whole schema applied
// again) of a database that holds many companies.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "comun.hpp"
#include "servidor.hpp"
#include "auth/credenciales.hpp"
#include "db/compatibilidad.hpp"
#include "db/esquema.hpp"
#include "db/motor.hpp"
#include "db/pool.hpp"
#include "db/servidor.hpp"

namespace fs = std::filesystem;
using namespace zulk::db;
using zulk::bench::morir;
using zulk::bench::puerto_libre;
using zulk::bench::Reloj;
using zulk::bench::segundos;

namespace {

// Unwraps a result or ends the run through `morir`, with `que` naming the step in front of the
// database's message. The value is moved out, so the caller owns it; the dereference relies on
// `morir` not returning.
template <class T>
T exigir(std::expected<T, ErrorBd>&& r, const char* que) {
  if (!r) morir(std::string(que) + ": " + mensaje_de_error(r.error()));
  return std::move(*r);
}

// The overload for steps that yield no value: only a failure matters.
void exigir(std::expected<void, ErrorBd>&& r, const char* que) {
  if (!r) morir(std::string(que) + ": " + mensaje_de_error(r.error()));
}

struct Cifras {
  double minimo, mediana, maximo, total;
};
// Takes the samples by value because it sorts them. They must not be empty, since `front` and
// `back` need an element. The median is the element at half the size: the third of 5 samples, and
// the upper middle one, `v[100]`, of 200.
Cifras cifras(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  double total = 0;
  for (double x : v) total += x;
  return {v.front(), v[v.size() / 2], v.back(), total};
}

}  // namespace

int main(int argc, char** argv) {
  zulk::bench::nombre_programa = "bench_empresas";
  // `atoi` gives 0 for text that is no number, and `max` raises that to 1, so both loops leave at
  // least one sample for `cifras` and the first company exists for the account count.
  const int empresas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const int vueltas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const fs::path archivo = fs::path(ZULK_CONSTRUCCION) / nombre_distribucion;
  const fs::path casa = zulk::bench::carpeta_temporal("empresas");

  auto o = zulk::bench::opciones_servidor(casa);
  auto cuenta = cuenta_del_motor();
  if (!cuenta) morir(cuenta.error());
  if (auto m = instalar_motor(archivo, o.carpeta_motores, *cuenta); !m) morir("unpack: " + m.error());
  auto servidor = iniciar_servidor_bd(o);
  if (!servidor) morir(servidor.error().mensaje + " (" + servidor.error().causa + ")");
  zulk::bench::parar_al_terminar(*servidor);

  const Parametros su = zulk::bench::opciones_superusuario(o).conexion;
  auto c = exigir(Conexion::conectar(su), "connect");
  // Prepared once and used again by the warm runs, so their times leave the preparation out.
  auto guiones = preparar_guiones(guiones_del_programa());
  if (!guiones) morir(guiones.error());
  exigir(instalar_esquema(c, *guiones), "schema");

  // The administrator the commands would run as: its own login role.
  const std::string clave = "clave-bench";
  auto hash = zulk::auth::hash_clave_app(clave);
  if (!hash) morir(hash.error());
  exigir(c.ejecutar("INSERT INTO public.usuarios_sistema (username, nombre_completo, password_hash, es_admin) "
                    "VALUES ('admin', 'Administrador', $1, true)",
                    *hash),
         "user");
  // The table row holds the application's hash, while the database role gets a SCRAM verifier made
  // from the same password.
  exigir(c.ejecutar("SELECT public.zulk_enable_login('admin', $1)", zulk::auth::verificador_scram(clave)), "role");
  // Same connection settings as the superuser; only the user and its derived password change.
  Parametros ad = su;
  ad.usuario = zulk::auth::rol_de_usuario("admin");
  ad.clave = zulk::auth::clave_de_rol(clave);
  auto a = exigir(Conexion::conectar(ad), "connect as admin");

  // The statements of `crear_empresa` with origin "base", in its one transaction.
  std::vector<double> creaciones;
  for (int i = 0; i < empresas; ++i) {
    // Eleven digits, different for each `i`: 0 gives 20100000000 and 199 gives 20100000199.
    const std::string ruc = fmt::format("20{:09d}", 100000000 + i);
    // The clock runs from before the begin until after the commit, so the cost of committing
    // counts.
    const auto t = Reloj::now();
    exigir(a.comenzar(), "begin");
    exigir(a.ejecutar("SELECT public.alta_contable($1,$2,'',$3,$4,'base')", ruc, "Empresa " + ruc, "PEN", 2024),
           "alta_contable");
    exigir(a.ejecutar("SELECT public.recordar_trabajo($1,NULL,NULL)", ruc), "recordar_trabajo");
    exigir(a.confirmar(), "commit");
    creaciones.push_back(segundos(t));
  }

  std::vector<double> tibios;
  for (int i = 0; i < vueltas; ++i) {
    const auto t = Reloj::now();
    // Runs on the superuser's connection after all the companies are committed, so each run meets
    // the full database.
    exigir(instalar_esquema(c, *guiones), "schema again");
    tibios.push_back(segundos(t));
  }

  auto tam = exigir(c.ejecutar("SELECT pg_database_size('zulk'), "
                               "(SELECT count(*) FROM public.subdiarios), (SELECT count(*) FROM public.plantillas_asiento)"),
                    "size");
  // Only the first company's chart is counted; the total printed below multiplies it by the number
  // of companies, taking their charts as equal in size.
  auto cuentas = exigir(c.ejecutar("SELECT count(*) FROM empresa_20100000000.plan_cuentas"), "count");
  const auto cr = cifras(creaciones);
  const auto ti = cifras(tibios);
  fmt::print("data: {} companies, {} accounts each ({} in all), {} journals, {} templates, database {:.1f} MB\n",
             empresas, cuentas.texto(0, 0), std::stoll(std::string(cuentas.texto(0, 0))) * empresas, tam.texto(0, 1),
             tam.texto(0, 2), static_cast<double>(std::stoll(std::string(tam.texto(0, 0)))) / 1e6);
  fmt::print("company creation from base: min {:.4f} s, median {:.4f} s, max {:.4f} s, total {:.3f} s\n", cr.minimo,
             cr.mediana, cr.maximo, cr.total);
  fmt::print("warm start, schema applied again with {} companies ({} runs): min {:.3f} s, median {:.3f} s, max {:.3f} s\n",
             empresas, vueltas, ti.minimo, ti.mediana, ti.maximo);

  (void)(*servidor)->detener();
  std::error_code ec;
  // With `ec`, a folder that cannot be removed does not throw after the figures are printed.
  fs::remove_all(casa, ec);
  return 0;
}
