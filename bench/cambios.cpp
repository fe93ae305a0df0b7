// bench_cambios: the RUC lookup answered by the vouchers (step 5) over 100,000 and 500,000
// vouchers, with and without the GIN index on their requests; and importar_cambios for a
// month the cache holds, and for 20 dates fetched through the relay (a query page replayed).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/core.h>

#include "comun.hpp"
#include "equipo.hpp"
#include "servidor.hpp"
#include "cambios/descarga.hpp"
#include "cambios/portal.hpp"
#include "sire/trabajador.hpp"

namespace fs = std::filesystem;
using zulk::bench::morir;
using zulk::bench::Reloj;
using zulk::bench::segundos;
using Json = nlohmann::json;

namespace {

constexpr const char* ruc = "20100070970";
constexpr const char* buscado = "20999999991";

// The month's quotes, as the query page would give them.
class PortalFijo : public zulk::app::PortalCotizaciones {
 public:
  std::expected<zulk::cambios::CotizacionesMes, std::string> consultar(zulk::cambios::Fecha del_mes) override {
    Json filas = Json::array();
    for (unsigned d = 1; d <= 31; ++d) filas.push_back({d, fmt::format("3.{}", 600 + d), fmt::format("3.{}", 700 + d)});
    return zulk::cambios::filas_del_mes(filas, del_mes);
  }
};

}  // namespace

int main() {
  zulk::bench::nombre_programa = "bench_cambios";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  setenv("ZULK_HOY", "2025-03-31", 1);
  setenv("ZULK_SUNAT_TC_ARCHIVO", "http://127.0.0.1:9", 1);
  const fs::path casa = zulk::bench::carpeta_temporal("cambios");
  auto [o, servidor, pool] = zulk::bench::iniciar_con_esquema(casa);
  auto sql = [&](const std::string& texto) {
    auto c = pool->tomar();
    if (!c) morir(zulk::db::mensaje_de_error(c.error()));
    auto r = (*c)->ejecutar(texto);
    if (!r) morir(texto + ": " + zulk::db::mensaje_de_error(r.error()));
    return std::string(r->filas() ? r->texto(0, 0) : "");
  };
  zulk::bench::crear_administrador(*pool, "usuario0");
  zulk::bench::Equipo admin(casa / "equipo", o.puerto, pool, "usuario0");
  admin.ok("crear_empresa", {{"ruc", ruc}, {"nombre", "Bench"}, {"direccion", "Lima"}, {"moneda", "PEN"},
                             {"ejercicio", 2025}, {"origen", "base"}});
  for (int mes = 1; mes <= 12; ++mes) admin.ok("abrir_periodo", {{"ruc", ruc}, {"ejercicio", 2025}, {"mes", mes}});
  fmt::print("Company from \"base\" ({} accounts), 2025.\n\n", sql(fmt::format("SELECT count(*) FROM empresa_{}.plan_cuentas", ruc)));

  // Vouchers of other RUCs, each naming its own supplier in its common document; the RUC
  // looked up stands only in the newest one.
  auto cargar = [&](long desde, long hasta) {
    sql(fmt::format(
        "INSERT INTO public.comprobantes (id, ruc, ejercicio, mes, fecha, subdiario, numero, glosa, moneda, usuario, solicitud) "
        "SELECT gen_random_uuid(), '{0}', 2025, 1 + k % 12, make_date(2025, 1 + k % 12, 1 + k % 28), "
        "(SELECT clave FROM public.subdiarios WHERE ruc = '{0}' ORDER BY codigo LIMIT 1), k, 'Compra', 'PEN', "
        "(SELECT id FROM public.usuarios_sistema LIMIT 1), jsonb_build_object('glosa', 'Compra', 'documentoComun', "
        "jsonb_build_object('rucTercero', (20000000000 + k)::text, 'razonSocial', 'Proveedor ' || k), 'lineas', "
        "jsonb_build_array(jsonb_build_object('cuenta', '6011', 'debe', '10.00'), jsonb_build_object('cuenta', '4212', 'haber', '10.00'))) "
        "FROM generate_series({1}, {2}) k",
        ruc, desde, hasta - 1));
  };
  fmt::print("| vouchers | index | lookup p50 | index size |\n|---:|---|---:|---:|\n");
  long cargados = 0;
  for (long total : {100'000L, 500'000L}) {
    cargar(cargados, total);
    cargados = total;
    sql(fmt::format("UPDATE public.comprobantes SET solicitud = jsonb_set(solicitud, '{{documentoComun,rucTercero}}', '\"{}\"') "
                    "WHERE numero = {} AND ruc = '{}'", buscado, total - 1, ruc));
    sql("ANALYZE public.comprobantes");
    for (bool indice : {true, false}) {
      if (!indice) sql("DROP INDEX public.comprobantes_documentos_ruc");
      const std::string tamano = indice ? sql("SELECT pg_size_pretty(pg_relation_size('public.comprobantes_documentos_ruc'))") : "—";
      std::vector<double> t;
      for (int i = 0; i < 7; ++i) {
        const auto t0 = Reloj::now();
        const Json r = admin.ok("consultar_ruc", {{"ruc", buscado}, {"empresa", ruc}});
        t.push_back(segundos(t0) * 1000);
        if (r["nombre"] != fmt::format("Proveedor {}", total - 1)) morir("unexpected name " + r.dump());
      }
      std::sort(t.begin(), t.end());
      fmt::print("| {} | {} | {:.1f} ms | {} |\n", total, indice ? "GIN jsonb_path_ops" : "none", t[t.size() / 2], tamano);
      if (!indice) sql("CREATE INDEX comprobantes_documentos_ruc ON public.comprobantes USING gin (solicitud jsonb_path_ops)");
    }
  }

  // importar_cambios: a month the cache holds, and 20 dates the server fetches.
  zulk::sire::OpcionesRelevo opciones;
  opciones.portal = std::make_shared<PortalFijo>();
  if (auto r = zulk::sire::iniciar_relevo_sire(*admin.estado, pool, std::move(opciones)); !r) morir(r.error());
  sql("INSERT INTO public.cotizaciones_sunat (fecha, compra, venta) SELECT d, 3.6, 3.7 FROM "
      "generate_series('2025-03-01'::date, '2025-03-31', '1 day') d");
  fmt::print("\n| importar_cambios | per call |\n|---|---:|\n");
  {
    double total = 0;
    const int n = 20;
    for (int i = 0; i < n; ++i) {
      sql("DELETE FROM public.tipos_cambio");
      const auto t0 = Reloj::now();
      const Json r = admin.ok("importar_cambios", {{"ruc", ruc}, {"ejercicio", 2025}, {"mes", 3}});
      total += segundos(t0);
      if (r["guardadas"] != 31) morir("cached month: " + r.dump());
    }
    fmt::print("| 31 dates, all in the cache | {:.1f} ms |\n", total / n * 1000);
    const auto t0 = Reloj::now();
    admin.ok("importar_cambios", {{"ruc", ruc}, {"ejercicio", 2025}, {"mes", 3}});
    fmt::print("| a month whose every date has a rate | {:.1f} ms |\n", segundos(t0) * 1000);
  }
  {
    double total = 0;
    const int n = 5;
    for (int i = 0; i < n; ++i) {
      sql("DELETE FROM public.tipos_cambio");
      sql("DELETE FROM public.cotizaciones_sunat WHERE fecha > '2025-03-11'");
      const auto t0 = Reloj::now();
      const Json r = admin.ok("importar_cambios", {{"ruc", ruc}, {"ejercicio", 2025}, {"mes", 3}});
      total += segundos(t0);
      if (r["guardadas"] != 31) morir("fetched month: " + r.dump());
    }
    fmt::print("| 20 dates fetched through the relay (query page replayed, poll 450 ms) | {:.0f} ms |\n", total / n * 1000);
  }
  auto t = admin.estado->trabajador_sire.tomar();
  if (*t) (*t)->detener();
  return 0;
}
