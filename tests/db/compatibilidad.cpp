// The version handshake: the login trigger's refusals and the program's reading of them.
#include "db/compatibilidad.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "db/semver.hpp"
#include "entorno.hpp"

namespace zulk::db {
namespace {

using pruebas::exigir;

TEST(Semver, LecturaEstrictaYOrden) {
  for (const char* valida : {"0.2.3", "18.4.0", "1.0.0-rc.1", "1.0.0-0.3.7", "1.0.0+build.5", "1.0.0-x-y.1+z"})
    EXPECT_TRUE(leer_semver(valida)) << valida;
  for (const char* invalida : {"", "1.0", "1.0.0.0", "01.0.0", "1.02.0", "v1.0.0", "1.0.0-", "1.0.0-01", "1.0.0+",
                               "1..0", " 1.0.0", "1.0.0-a..b", "99999999999999999999.0.0"})
    EXPECT_FALSE(leer_semver(invalida)) << invalida;
  const char* ordenadas[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1", "1.10.0"};
  for (std::size_t i = 0; i + 1 < std::size(ordenadas); ++i)
    EXPECT_LT(*leer_semver(ordenadas[i]), *leer_semver(ordenadas[i + 1])) << ordenadas[i];
  EXPECT_EQ(*leer_semver("1.0.0+a"), *leer_semver("1.0.0+b"));
}

TEST(CompararServidor, DecideQueDebeHacerElUsuario) {
  struct Caso {
    const char* version;
    int protocolo;
    std::optional<Conflicto> esperado;
  };
  const auto revisar = Conflicto{"0.2.3", std::nullopt, Accion::revisar};
  const Caso casos[] = {
      {"0.2.3", 1, std::nullopt},
      {"0.3.0", 1, std::nullopt},
      {"0.2.2", 1, std::nullopt},
      {"0.2.1", 1, Conflicto{"0.2.3", "0.2.1", Accion::actualizar_servidor}},
      {"0.2.1", 2, Conflicto{"0.2.3", "0.2.1", Accion::actualizar_servidor}},
      {"0.2.3", 2, Conflicto{"0.2.3", "0.2.3", Accion::actualizar_puesto}},
      {"0.2.3-rc1", 1, revisar},
      {"0.2.3+b", 1, revisar},
      {"v0.2.3", 1, revisar},
      {"1.2.3456789012345678901234567890", 1, revisar},  // 33 bytes
      {"0.2.3", 0, revisar},
      {"0.2.3", -1, revisar},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(comparar_servidor(caso.version, caso.protocolo), caso.esperado) << caso.version << "/" << caso.protocolo;
}

TEST(ConflictoDeVersion, LeeLaNegativaDelServidor) {
  struct Caso {
    const char* sqlstate;
    const char* mensaje;
    std::optional<Conflicto> esperado;
  };
  const auto revisar = Conflicto{"0.2.3", std::nullopt, Accion::revisar};
  const Caso casos[] = {
      {"ZK001", "Zulk/2/0.3.0", Conflicto{"0.2.3", "0.3.0", Accion::actualizar_puesto}},
      {"ZK001", "Zulk/1/0.2.1", Conflicto{"0.2.3", "0.2.1", Accion::actualizar_servidor}},
      {"ZK001", "Zulk/+2/0.3.0", Conflicto{"0.2.3", "0.3.0", Accion::actualizar_puesto}},
      {"ZK001", "Zulk/1/0.2.3", revisar},  // refused although the values fit
      {"ZK001", "Zulk//0.2.3", revisar},   // no protocol stored
      {"ZK001", "Zulk/x/0.2.3", revisar},
      {"ZK001", "Zulk/99999999999/0.2.3", revisar},
      {"ZK001", "Zulk", revisar},
      {"ZK001", "otra cosa", revisar},
      {"28000", "Zulk/2/0.3.0", std::nullopt},
      {"", "Zulk/2/0.3.0", std::nullopt},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(conflicto_de_version(ErrorBd{caso.sqlstate, caso.mensaje, {}, {}}), caso.esperado) << caso.mensaje;
}

TEST(Conflicto, SeEscribeConSusClavesEnOrden) {
  EXPECT_EQ(Conflicto({"0.2.3", std::nullopt, Accion::revisar}).a_json().dump(),
            R"({"equipo":"0.2.3","servidor":null,"accion":"revisar"})");
  EXPECT_EQ(error_de_conflicto(Conflicto{"0.2.3", "0.3.0", Accion::actualizar_puesto}).dump(),
            R"({"equipo":"0.2.3","servidor":"0.3.0","accion":"actualizar_puesto"})");
  EXPECT_EQ(error_de_conflicto(std::string("Servidor incompatible")).dump(), R"("Servidor incompatible")");
  EXPECT_EQ(nombre_aplicacion(), "Zulk/1/0.2.3");
}

class Apreton : public pruebas::PruebaBd {
 protected:
  void SetUp() override {
    PruebaBd::SetUp();
    rol = "zk_prueba_" + pruebas::aleatorio(6);
    clave = pruebas::aleatorio();
    auto c = conectar();
    exigir(c.ejecutar_guion(exigir(c.ejecutar("SELECT format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE zulk_operadores', "
                                              "$1::text, $2::text)",
                                              rol, clave))
                                .texto(0, 0)));
  }
  Parametros de_operador(const std::string& aplicacion) const {
    Parametros p = parametros();
    p.usuario = rol;
    p.clave = clave;
    p.aplicacion = aplicacion;
    return p;
  }
  std::string rol, clave;
};

TEST_F(Apreton, ElServidorSoloAceptaProgramasDeSuProtocoloYDesde022) {
  struct Caso {
    const char* aplicacion;
    bool aceptada;
  };
  const Caso casos[] = {
      {"Zulk/1/0.2.3", true}, {"Zulk/1/0.2.2", true},  {"Zulk/1/1.0.0", true},   {"Zulk/1/0.2.1", false},
      {"Zulk/2/0.2.3", false}, {"Zulk/01/0.2.3", false}, {"Zulk/1/0.02.3", false}, {"Zulk/1/0.2.3-rc1", false},
      {"psql", false},         {"", false},
  };
  for (const auto& caso : casos) {
    auto r = Conexion::conectar(de_operador(caso.aplicacion));
    ASSERT_EQ(r.has_value(), caso.aceptada) << caso.aplicacion;
    if (r) continue;
    EXPECT_EQ(r.error().sqlstate, "ZK001") << caso.aplicacion;
    EXPECT_EQ(r.error().mensaje, "Zulk/1/0.2.3") << caso.aplicacion;
  }
  // The superuser is never checked.
  Parametros p = parametros();
  p.aplicacion = "psql";
  EXPECT_TRUE(Conexion::conectar(p));
}

TEST_F(Apreton, SinProtocoloGuardadoLaNegativaLoDeja) {
  auto c = conectar();
  exigir(c.ejecutar("UPDATE zulk_local.instalacion SET protocolo = NULL"));
  auto r = Conexion::conectar(de_operador(nombre_aplicacion()));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensaje, "Zulk//0.2.3");
  EXPECT_EQ(conflicto_de_version(r.error()), (Conflicto{"0.2.3", std::nullopt, Accion::revisar}));
}

TEST_F(Apreton, MientrasSePreparaUnaActualizacionSoloEntraPostgres) {
  auto bloqueo = conectar();
  exigir(bloqueo.comenzar());
  exigir(bloqueo.ejecutar("SELECT pg_advisory_xact_lock(540023, 1)"));
  auto r = Conexion::conectar(de_operador(nombre_aplicacion()));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().sqlstate, "55000");
  EXPECT_EQ(mensaje_de_error(r.error()), "El servidor está preparando una actualización.");
  EXPECT_TRUE(Conexion::conectar(parametros()));
  exigir(bloqueo.deshacer());
  EXPECT_TRUE(Conexion::conectar(de_operador(nombre_aplicacion())));
}

// Any role may take an advisory lock, and every operator has its role's credentials.
TEST_F(Apreton, UnOperadorQueTomaElCerrojoNoDejaAfueraANadie) {
  for (const char* toma : {"SELECT pg_advisory_lock(540023, 1)", "SELECT pg_advisory_xact_lock(540023, 1)"}) {
    SCOPED_TRACE(toma);
    auto operador = exigir(Conexion::conectar(de_operador(nombre_aplicacion())));
    exigir(operador.comenzar());
    exigir(operador.ejecutar(toma));
    EXPECT_TRUE(Conexion::conectar(de_operador(nombre_aplicacion())));
    exigir(operador.deshacer());
    exigir(operador.ejecutar("SELECT pg_advisory_unlock_all()"));
  }
}

TEST_F(Apreton, OtraCuentaConElMismoNombreNoEntra) {
  auto c = conectar();
  if (exigir(c.ejecutar("SELECT to_regprocedure('public.perfil_actual()') IS NULL")).texto(0, 0) == "f")
    GTEST_SKIP() << "perfil_actual is the users subsystem's: its tests cover this with real users";
  // A stand-in profile: the account the connecting role belongs to now.
  exigir(c.ejecutar_guion(
      "CREATE FUNCTION public.perfil_actual() RETURNS TABLE (user_id uuid) LANGUAGE sql "
      "AS $$ SELECT '6f1c0f7e-8a4e-4a7e-9d6b-1c2d3e4f5a6b'::uuid $$; "
      "GRANT EXECUTE ON FUNCTION public.perfil_actual() TO zulk_operadores;"));
  auto p = de_operador(nombre_aplicacion());
  p.ajustes = {{"zulk.usuario", "6f1c0f7e-8a4e-4a7e-9d6b-1c2d3e4f5a6b"}};
  EXPECT_TRUE(Conexion::conectar(p));
  p.ajustes = {{"zulk.usuario", "00000000-0000-0000-0000-000000000001"}};
  auto r = Conexion::conectar(p);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().sqlstate, "28000");
  EXPECT_EQ(mensaje_de_error(r.error()), "La cuenta cambió. Vuelve a iniciar sesión.");
}

TEST_F(Apreton, LaComprobacionDelProgramaPublicaElConflicto) {
  struct Caso {
    const char* preparar;
    std::optional<Conflicto> esperado;
  };
  const Caso casos[] = {
      {"SELECT 1", std::nullopt},
      {"UPDATE zulk_local.instalacion SET version_servidor = '0.4.0'", std::nullopt},
      {"UPDATE zulk_local.instalacion SET protocolo = 2", Conflicto{"0.2.3", "0.2.3", Accion::actualizar_puesto}},
      {"UPDATE zulk_local.instalacion SET version_servidor = '0.2.0'",
       Conflicto{"0.2.3", "0.2.0", Accion::actualizar_servidor}},
      {"UPDATE zulk_local.instalacion SET protocolo = NULL", Conflicto{"0.2.3", std::nullopt, Accion::revisar}},
      {"DELETE FROM zulk_local.instalacion", Conflicto{"0.2.3", std::nullopt, Accion::revisar}},
      {"DROP FUNCTION public.version_zulk()", Conflicto{"0.2.3", std::nullopt, Accion::actualizar_servidor}},
  };
  for (const auto& caso : casos) {
    auto c = conectar();
    exigir(c.comenzar());
    exigir(c.ejecutar_guion(caso.preparar));
    std::vector<Conflicto> publicados;
    auto r = comprobar_compatibilidad(c, [&](const Conflicto& k) { publicados.push_back(k); });
    exigir(c.deshacer());
    if (!caso.esperado) {
      EXPECT_TRUE(r) << caso.preparar;
      EXPECT_TRUE(publicados.empty()) << caso.preparar;
      continue;
    }
    ASSERT_FALSE(r) << caso.preparar;
    EXPECT_EQ(mensaje_de_error(r.error()), "Servidor incompatible");
    ASSERT_EQ(publicados.size(), 1u) << caso.preparar;
    EXPECT_EQ(publicados[0], *caso.esperado) << caso.preparar;
  }
}

TEST_F(Apreton, ComoGanchoDelPoolFrenaLaConexionReusadaTrasUnaActualizacion) {
  OpcionesPool o;
  o.conexion = de_operador(nombre_aplicacion());
  std::vector<Conflicto> vistos;
  auto gancho = gancho_compatibilidad([&](const Conflicto& k) { vistos.push_back(k); });
  o.al_conectar.push_back(gancho);
  o.antes_de_usar.push_back(gancho);
  Pool pool(o);
  exigir(pool.tomar());
  EXPECT_TRUE(vistos.empty());

  // The server is upgraded to another protocol while the idle connection waits.
  exigir(conectar().ejecutar("UPDATE zulk_local.instalacion SET protocolo = 2"));
  auto r = pool.tomar();
  ASSERT_FALSE(r);
  const Conflicto esperado{"0.2.3", "0.2.3", Accion::actualizar_puesto};
  ASSERT_EQ(vistos.size(), 1u);
  EXPECT_EQ(vistos[0], esperado);
  // The replacement connection is refused by the server itself.
  EXPECT_EQ(r.error().sqlstate, "ZK001");
  EXPECT_EQ(conflicto_de_version(r.error()), esperado);
}

}  // namespace
}  // namespace zulk::db
