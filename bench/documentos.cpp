// Tax documents on a throwaway server, in a company made from the PCGE chart ("base"):
// documents per second of the intake's preview and commit into a company that already holds
// 100,000 documents, beside COPY of the same rows into an unindexed table; and the document
// tray of a month of 5,000 documents.
//
//   bench_documentos
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "comun.hpp"
#include "equipo.hpp"
#include "servidor.hpp"
#include "comandos/registros.hpp"
#include "db/esquema.hpp"
#include "documentos/recepcion.hpp"

namespace fs = std::filesystem;
using namespace zulk;
using comandos::Json;
using zulk::bench::morir;
using zulk::bench::Reloj;
using zulk::bench::segundos;

namespace {

constexpr const char* ruc = "20100000001";
constexpr long en_la_empresa = 100'000;
constexpr long tamanos[] = {1'000, 10'000, 50'000};
constexpr long en_la_bandeja = 5'000;

std::string importe(long c) { return fmt::format("{}.{:02}", c / 100, c % 100); }

// Document `i` of a SIRE purchase proposal of month `mes`: one of 700 suppliers, with the row's
// fields by position as the proposal reader keeps them.
Json documento(long i, int mes) {
  const long base = 1'000 + (i * 7'919) % 500'000;
  const long igv = base * 18 / 100;
  const std::string proveedor = fmt::format("20{:09}", 100'000 + i % 700);
  const std::string fecha = fmt::format("2024-{:02}-{:02}", mes, 1 + i % 28);
  Json campos = Json::array();
  for (int k = 0; k < 40; ++k) campos.push_back(k == 0 ? std::string(ruc) : k < 8 ? fmt::format("c{}-{}", k, i) : "");
  return {{"tipoDocumento", "01"},
          {"serieDocumento", fmt::format("F{:03}", i / 100'000)},
          {"referencia", std::to_string(i % 100'000 + 1)},
          {"fechaDocumento", fecha},
          {"rucTercero", proveedor},
          {"tipoIdentidad", "6"},
          {"identidad", proveedor},
          {"razonSocial", fmt::format("Proveedor {} S.A.C.", i % 700)},
          {"moneda", "PEN"},
          {"base", importe(base)},
          {"igv", importe(igv)},
          {"total", importe(base + igv)},
          {"noGravado", "0.00"},
          {"isc", "0.00"},
          {"icbper", "0.00"},
          {"otros", "0.00"},
          {"tipoCambio", "1.000"},
          {"car", fmt::format("{}01F{:03}{:08}", proveedor, i / 100'000, i % 100'000 + 1)},
          {"ticket", ""},
          {"camposRce", campos}};
}

Json lista(long desde, long cuantos, int mes) {
  Json l = Json::array();
  for (long i = desde; i < desde + cuantos; ++i) l.push_back(documento(i, mes));
  return l;
}

}  // namespace

int main() {
  zulk::bench::nombre_programa = "bench_documentos";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const fs::path casa = zulk::bench::carpeta_temporal("documentos");
  auto o = zulk::bench::opciones_servidor(casa);
  o.sincronizar = false;
  auto servidor = db::iniciar_servidor_bd(o);
  if (!servidor) morir(servidor.error().mensaje + " (" + servidor.error().causa + ")");
  auto pool = std::make_shared<db::Pool>(zulk::bench::opciones_superusuario(o));
  if (auto r = db::instalar_esquema(*pool); !r) morir("schema: " + db::mensaje_de_error(r.error()));
  auto superusuario = [&](const std::string& sql) {
    auto c = pool->tomar();
    if (!c) morir(db::mensaje_de_error(c.error()));
    auto r = (*c)->ejecutar(sql);
    if (!r) morir(sql + ": " + db::mensaje_de_error(r.error()));
    return std::string(r->filas() ? r->texto(0, 0) : "");
  };
  zulk::bench::crear_administrador(*pool, "usuario0");
  zulk::bench::Equipo admin(casa / "equipo", o.puerto, pool, "usuario0");
  admin.ok("crear_empresa", {{"ruc", ruc}, {"nombre", "Bench"}, {"direccion", "Lima"}, {"moneda", "PEN"},
                             {"ejercicio", 2024}, {"origen", "base"}});
  const std::string cuentas = superusuario(fmt::format("SELECT count(*) FROM empresa_{}.plan_cuentas", ruc));
  auto sesion = admin.estado->pool_sesion.copiar();
  auto recibir = [&](const Json& docs, int mes, bool guardar) {
    auto r = documentos::recibir_documentos(*sesion, comandos::Periodo{ruc, 2024, mes}, "SIRE", docs, guardar,
                                            comandos::Libro::RCE);
    if (!r) morir(r.error());
    return *r;
  };

  fmt::print("Company from \"base\" ({} accounts), 2024. SIRE purchase rows of 40 fields ({} bytes of JSON each).\n",
             cuentas, documento(1, 1).dump().size());
  const auto t0 = Reloj::now();
  long cargados = 0;
  for (int mes = 1; cargados < en_la_empresa; ++mes) {
    const long n = std::min(10'000L, en_la_empresa - cargados);
    recibir(lista(cargados, n, mes), mes, true);
    cargados += n;
  }
  superusuario("ANALYZE public.documentos_tributarios");
  fmt::print("Loaded {} documents over 10 months through the intake in {:.1f} s; tables analysed.\n\n", cargados,
             segundos(t0));

  superusuario("CREATE TABLE public.copia_documentos (ruc text, ejercicio integer, mes integer, datos jsonb, "
               "origen text, usuario uuid)");
  const std::string usuario = superusuario("SELECT id FROM public.usuarios_sistema LIMIT 1");
  fmt::print("| documents | JSON | preview | preview docs/s | commit | commit docs/s | COPY, unindexed | COPY docs/s |\n"
             "|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  long siguiente = en_la_empresa;
  for (long n : tamanos) {
    const Json docs = lista(siguiente, n, 11);
    siguiente += n;
    const std::string texto = docs.dump();
    auto t = Reloj::now();
    recibir(docs, 11, false);
    const double previa = segundos(t);
    t = Reloj::now();
    const Json razones = recibir(docs, 11, true);
    const double guardado = segundos(t);
    if (std::count(razones.begin(), razones.end(), nullptr) != n) morir("some documents were not new");
    std::string filas;
    for (const auto& d : docs) {
      std::string json = d.dump();
      std::string escapado;
      for (char ch : json) {
        if (ch == '\\') escapado += "\\\\";
        else escapado += ch;
      }
      filas += fmt::format("{}\t2024\t11\t{}\tSIRE\t{}\n", ruc, escapado, usuario);
    }
    auto c = pool->tomar();
    if (!c) morir(db::mensaje_de_error(c.error()));
    t = Reloj::now();
    if (auto r = (*c)->copiar_desde("COPY public.copia_documentos FROM STDIN", filas); !r)
      morir(db::mensaje_de_error(r.error()));
    const double copia = segundos(t);
    fmt::print("| {} | {:.1f} MB | {:.3f} s | {:.0f} | {:.3f} s | {:.0f} | {:.3f} s | {:.0f} |\n", n,
               texto.size() / 1e6, previa, n / previa, guardado, n / guardado, copia, n / copia);
  }
  superusuario("ANALYZE public.documentos_tributarios");
  fmt::print("\nThe company now holds {} documents.\n",
             superusuario("SELECT count(*) FROM public.documentos_tributarios"));

  // The tray of a month of 5,000 documents.
  recibir(lista(siguiente, en_la_bandeja, 12), 12, true);
  superusuario("ANALYZE public.documentos_tributarios");
  std::vector<double> tiempos;
  std::size_t tamano = 0;
  for (int vez = 0; vez < 5; ++vez) {
    const auto t = Reloj::now();
    auto r = admin.llamar("listar_documentos", {{"periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 12}}}});
    tiempos.push_back(segundos(t));
    if (!r.ok) morir("listar_documentos: " + r.valor);
    tamano = r.valor.size();
  }
  std::sort(tiempos.begin(), tiempos.end());
  fmt::print("listar_documentos of a month of {} documents: {:.0f} ms (median of 5), {:.1f} MB of JSON.\n",
             en_la_bandeja, tiempos[2] * 1e3, tamano / 1e6);

  (void)(*servidor)->detener();
  std::error_code ec;
  fs::remove_all(casa, ec);
}
