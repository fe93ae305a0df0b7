// The schema runner: order, the company template, the installation record, all or nothing.
#include "db/esquema.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include <zlib.h>

#include "db/compatibilidad.hpp"
#include "entorno.hpp"

namespace zulk::db {
namespace {

namespace fs = std::filesystem;
using pruebas::exigir;

class EsquemaPrueba : public pruebas::PruebaBd {
 protected:
  bool con_esquema() const override { return false; }

  static Guiones del_programa() { return exigir(preparar_guiones(guiones_del_programa())); }

  // What the run leaves in the database, without object ids: two equal prints mean no change.
  static std::string huella(Conexion& c) {
    return std::string(exigir(c.ejecutar(R"(
      SELECT md5(string_agg(x, E'\n' ORDER BY x)) FROM (
        SELECT format('%s.%s %s', n.nspname, c.relname, c.relkind) FROM pg_class c
          JOIN pg_namespace n ON n.oid = c.relnamespace
          WHERE n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast')
        UNION ALL SELECT format('%s.%s %s %s', n.nspname, p.proname, pg_get_function_identity_arguments(p.oid),
                                md5(pg_get_functiondef(p.oid)))
          FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
          WHERE n.nspname NOT IN ('pg_catalog', 'information_schema')
        UNION ALL SELECT format('%s %s %s %s', evtname, evtevent, evtenabled, evtfoid::regproc) FROM pg_event_trigger
        UNION ALL SELECT format('%s %s %s %s', id, creada_en, version_servidor, protocolo) FROM zulk_local.instalacion
        UNION ALL SELECT format('%s %s', c.relname, c.relacl) FROM pg_class c WHERE c.relname = 'instalacion'
        UNION ALL SELECT format('%s %s', nspname, nspacl) FROM pg_namespace WHERE nspname = 'zulk_local'
      ) t(x))")).texto(0, 0));
  }
};

TEST_F(EsquemaPrueba, UnaBaseNuevaQuedaConSuRegistroDeInstalacion) {
  auto c = conectar();
  exigir(instalar_esquema(c, del_programa()));
  auto r = exigir(c.ejecutar("SELECT version_servidor, protocolo, count(*) OVER () FROM zulk_local.instalacion"));
  ASSERT_EQ(r.filas(), 1);
  EXPECT_EQ(r.texto(0, 0), "0.2.3");
  EXPECT_EQ(r.entero(0, 1), 1);
  auto v = exigir(c.ejecutar("SELECT version_servidor, protocolo FROM public.version_zulk()"));
  EXPECT_EQ(v.texto(0, 0), "0.2.3");
  EXPECT_EQ(v.entero(0, 1), 1);
  // The record is this server's own: no right on it for anyone else.
  auto privado = exigir(c.ejecutar(
      "SELECT has_schema_privilege('zulk_operadores', 'zulk_local', 'USAGE'), "
      "       has_function_privilege('zulk_operadores', 'public.version_zulk()', 'EXECUTE'), "
      "       has_function_privilege('zulk_operadores', 'zulk_local.validar_puesto()', 'EXECUTE')"));
  EXPECT_EQ(privado.texto(0, 0), "f");
  EXPECT_EQ(privado.texto(0, 1), "t");
  EXPECT_EQ(privado.texto(0, 2), "f");
}

TEST_F(EsquemaPrueba, AplicarloOtraVezNoCambiaNada) {
  auto c = conectar();
  exigir(instalar_esquema(c, del_programa()));
  const auto antes = huella(c);
  exigir(instalar_esquema(c, del_programa()));
  EXPECT_EQ(huella(c), antes);
}

TEST_F(EsquemaPrueba, UnaBaseDeUnaVersionAnteriorSeActualiza) {
  auto c = conectar();
  exigir(instalar_esquema(c, del_programa()));
  const std::string id(exigir(c.ejecutar("SELECT id FROM zulk_local.instalacion")).texto(0, 0));
  // What 0.2.1 left: no protocol column, no handshake function.
  exigir(c.ejecutar_guion(
      "DROP EVENT TRIGGER zulk_validar_puesto; DROP FUNCTION public.version_zulk(); "
      "ALTER TABLE zulk_local.instalacion DROP COLUMN protocolo; "
      "UPDATE zulk_local.instalacion SET version_servidor = '0.2.1'"));
  exigir(instalar_esquema(c, del_programa()));
  auto r = exigir(c.ejecutar("SELECT id, version_servidor, protocolo FROM zulk_local.instalacion"));
  EXPECT_EQ(r.texto(0, 0), id);
  EXPECT_EQ(r.texto(0, 1), "0.2.3");
  EXPECT_EQ(r.entero(0, 2), 1);
  EXPECT_EQ(exigir(c.ejecutar("SELECT count(*) FROM pg_event_trigger WHERE evtname = 'zulk_validar_puesto'")).entero(0, 0), 1);
}

// Every object the scripts make, one line each, with what defines it: bodies, columns,
// constraints, indexes, views, triggers, rights and comments. No object ids, no data.
std::set<std::string> catalogo(Conexion& c) {
  auto r = exigir(c.ejecutar(R"(
    WITH esquemas AS (
      SELECT n.oid, n.nspname FROM pg_namespace n
      WHERE n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast') AND n.nspname NOT LIKE 'pg_temp%'
        AND n.nspname NOT LIKE 'pg_toast_temp%')
    SELECT format('esquema %s %s', e.nspname, n.nspacl) FROM esquemas e JOIN pg_namespace n ON n.oid = e.oid
    UNION ALL
    SELECT format('relacion %s.%s %s %s %s', e.nspname, c.relname, c.relkind, c.relacl,
                  obj_description(c.oid, 'pg_class'))
    FROM pg_class c JOIN esquemas e ON e.oid = c.relnamespace
    UNION ALL
    SELECT format('columna %s.%s.%s %s %s %s', e.nspname, c.relname, a.attname, format_type(a.atttypid, a.atttypmod),
                  a.attnotnull, pg_get_expr(d.adbin, d.adrelid))
    FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN esquemas e ON e.oid = c.relnamespace
    LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
    WHERE a.attnum > 0 AND NOT a.attisdropped
    UNION ALL
    SELECT format('restriccion %s.%s %s %s', e.nspname, k.conname, k.conrelid::regclass, pg_get_constraintdef(k.oid))
    FROM pg_constraint k JOIN esquemas e ON e.oid = k.connamespace
    UNION ALL
    SELECT format('indice %s', pg_get_indexdef(i.indexrelid))
    FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN esquemas e ON e.oid = c.relnamespace
    UNION ALL
    SELECT format('vista %s.%s %s', e.nspname, c.relname, pg_get_viewdef(c.oid))
    FROM pg_class c JOIN esquemas e ON e.oid = c.relnamespace WHERE c.relkind IN ('v', 'm')
    UNION ALL
    SELECT format('disparador %s', pg_get_triggerdef(t.oid)) FROM pg_trigger t
    JOIN pg_class c ON c.oid = t.tgrelid JOIN esquemas e ON e.oid = c.relnamespace WHERE NOT t.tgisinternal
    UNION ALL
    SELECT format('funcion %s.%s(%s) %s %s %s', e.nspname, p.proname, pg_get_function_identity_arguments(p.oid),
                  p.proacl, obj_description(p.oid, 'pg_proc'),
                  CASE WHEN p.prokind IN ('f', 'p') THEN pg_get_functiondef(p.oid) END)
    FROM pg_proc p JOIN esquemas e ON e.oid = p.pronamespace
    UNION ALL
    SELECT format('evento %s %s %s %s %s', evtname, evtevent, evtenabled, evtfoid::regprocedure, evttags)
    FROM pg_event_trigger)"));
  std::set<std::string> lineas;
  for (int i = 0; i < r.filas(); ++i) lineas.emplace(r.texto(i, 0));
  return lineas;
}

// What is in `a` and not in `b`, object by object, so that a failure names the objects.
std::vector<std::string> faltan(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::vector<std::string> v;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(v));
  for (auto& l : v) l = l.substr(0, l.find('\n'));
  return v;
}

// A script as it shipped, kept compressed: a frozen record of the old schema, not source.
std::string leer_comprimido(const fs::path& ruta) {
  std::unique_ptr<gzFile_s, decltype(&gzclose)> f(gzopen(ruta.c_str(), "rb"), &gzclose);
  if (!f) throw std::runtime_error("no se abre " + ruta.string());
  std::string texto;
  char bloque[1 << 16];
  int n;
  while ((n = gzread(f.get(), bloque, sizeof bloque)) > 0) texto.append(bloque, static_cast<std::size_t>(n));
  if (n < 0 || texto.empty()) throw std::runtime_error("no se lee " + ruta.string());
  return texto;
}

// The order databases were made by before the destination scripts were split: scripts 32 and
// 33 as they stood then (kept in tests/db/esquema_anterior), and none after 40.
std::vector<Guion> guiones_anteriores() {
  constexpr int ultimo_anterior = 40;
  std::vector<Guion> v;
  for (auto g : guiones_del_programa()) {
    if (g.numero > ultimo_anterior) continue;
    for (const auto& e : fs::directory_iterator(fs::path(ZULK_FUENTES) / "tests/db/esquema_anterior"))
      if (std::atoi(e.path().filename().c_str()) == g.numero && g.numero != numero_cierre)
        g = {g.numero, e.path().stem().string(), leer_comprimido(e.path())};
    v.push_back(std::move(g));
  }
  return v;
}

TEST_F(EsquemaPrueba, UnaBaseDeLosGuionesAnterioresQuedaComoUnaNueva) {
  const auto anteriores = exigir(preparar_guiones(guiones_anteriores()));
  ASSERT_NE(anteriores.ordenados.size(), del_programa().ordenados.size()) << "the old order is another";
  auto c = conectar();
  exigir(instalar_esquema(c, anteriores));
  exigir(instalar_esquema(c, del_programa()));

  auto nueva = pruebas::cluster().conectar(pruebas::cluster().base_nueva(false));
  exigir(instalar_esquema(nueva, del_programa()));

  const auto actualizado = catalogo(c), limpio = catalogo(nueva);
  EXPECT_GT(limpio.size(), 1000u);
  EXPECT_EQ(faltan(limpio, actualizado), std::vector<std::string>{}) << "missing or different after the update";
  EXPECT_EQ(faltan(actualizado, limpio), std::vector<std::string>{}) << "left over or different after the update";
}

TEST_F(EsquemaPrueba, UnaSentenciaQueFallaDejaLaBaseComoEstaba) {
  auto c = conectar();
  exigir(instalar_esquema(c, del_programa()));
  exigir(c.ejecutar("UPDATE zulk_local.instalacion SET version_servidor = '0.2.2'"));
  const auto antes = huella(c);

  auto guiones = del_programa();
  guiones.ordenados.insert(guiones.ordenados.begin(), {1, "01_prueba.sql", "CREATE TABLE public.nueva (x int);"});
  guiones.ordenados.push_back({20, "20_prueba.sql", "ALTER TABLE public.nueva ADD COLUMN y int; SELECT 1 / 0;"});
  auto r = instalar_esquema(c, guiones);
  ASSERT_FALSE(r);
  EXPECT_EQ(mensaje_de_error(r.error()), "Un cálculo dividió entre cero.");
  EXPECT_TRUE(c.en_reposo());
  EXPECT_EQ(huella(c), antes);
  EXPECT_EQ(exigir(c.ejecutar("SELECT to_regclass('public.nueva') IS NULL")).texto(0, 0), "t");
  EXPECT_EQ(exigir(c.ejecutar("SELECT version_servidor FROM zulk_local.instalacion")).texto(0, 0), "0.2.2");
}

// The per-company template is not run itself: it goes into the companies script, which
// creates each company's schema from it.
TEST_F(EsquemaPrueba, LaPlantillaEntraEnElGuionDeEmpresas) {
  const auto guiones = guiones_del_programa();
  const auto plantilla = std::find_if(guiones.begin(), guiones.end(),
                                      [](const Guion& g) { return g.numero == numero_plantilla; });
  ASSERT_NE(plantilla, guiones.end());
  auto listos = exigir(preparar_guiones(guiones));
  ASSERT_FALSE(std::any_of(listos.ordenados.begin(), listos.ordenados.end(),
                           [](const Guion& g) { return g.numero == numero_plantilla; }));
  const auto empresas = std::find_if(listos.ordenados.begin(), listos.ordenados.end(),
                                     [](const Guion& g) { return g.numero == numero_empresas; });
  ASSERT_NE(empresas, listos.ordenados.end());
  EXPECT_EQ(empresas->texto.find(marca_plantilla), std::string::npos);
  EXPECT_NE(empresas->texto.find("CREATE TABLE IF NOT EXISTS plan_cuentas"), std::string::npos)
      << "the template's tables reach the companies script";
}

TEST(PrepararGuiones, RechazaUnaListaIncompletaOUnaPlantillaQueRompeSuCita) {
  auto sin_cierre = guiones_del_programa();
  std::erase_if(sin_cierre, [](const Guion& g) { return g.numero == numero_cierre; });
  EXPECT_FALSE(preparar_guiones(sin_cierre));

  auto mala = guiones_del_programa();
  for (auto& g : mala)
    if (g.numero == numero_plantilla) g.texto += "\nSELECT $plantilla$ fin $plantilla$;";
  auto r = preparar_guiones(mala);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("$plantilla$"), std::string::npos);

  auto doble = guiones_del_programa();
  doble.push_back({38, "38_otro.sql", "SELECT 1;"});
  EXPECT_FALSE(preparar_guiones(doble));
}

TEST(GuionesDelPrograma, CadaArchivoDeSqlEstaEnElOrdenYTalComoEsta) {
  std::set<std::string> en_carpeta, en_orden;
  for (const auto& e : fs::directory_iterator(fs::path(ZULK_FUENTES) / "sql"))
    if (e.path().extension() == ".sql") en_carpeta.insert(e.path().filename().string());
  for (const auto& g : guiones_del_programa()) {
    en_orden.insert(g.archivo);
    std::ifstream f(fs::path(ZULK_FUENTES) / "sql" / g.archivo, std::ios::binary);
    EXPECT_EQ(g.texto, std::string(std::istreambuf_iterator<char>(f), {})) << g.archivo;
    const std::string prefijo = (g.numero < 10 ? "0" : "") + std::to_string(g.numero) + "_";
    if (g.numero != numero_cierre) {
      EXPECT_TRUE(g.archivo.starts_with(prefijo)) << g.archivo;
    }
  }
  const auto incrustados = archivos_incrustados();
  EXPECT_EQ(en_carpeta, std::set<std::string>(incrustados.begin(), incrustados.end()));
  EXPECT_EQ(en_carpeta, en_orden);
}

}  // namespace
}  // namespace zulk::db
