// The schema runner: order, the company template, the installation record, all or nothing.
#include "db/esquema.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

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
