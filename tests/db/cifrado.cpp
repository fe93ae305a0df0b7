// TLS of the server for the workstations: the certificate made once per data folder, TLS 1.3
// only, and an engine without TLS refused for office mode.
#include "db/certificado.hpp"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "entorno.hpp"

namespace zulk::db {
namespace {

namespace fs = std::filesystem;
using pruebas::exigir;

class CifradoServidor : public ::testing::Test {
 protected:
  void SetUp() override {
    clave = pruebas::copiar_semilla(casa.ruta / "pgdata");
    o = pruebas::opciones_de_prueba(casa.ruta / "pgdata", clave);
    o.cifrado = false;
    fs::remove(casa.ruta / "pgdata" / archivo_certificado);
    fs::remove(casa.ruta / "pgdata" / archivo_clave_tls);
  }
  std::string uno(const std::string& sql) {
    Parametros p;
    p.puerto = o.puerto;
    p.base = "postgres";
    p.usuario = "postgres";
    p.clave = clave;
    auto c = exigir(Conexion::conectar(p));
    return std::string(exigir(c.ejecutar(sql)).texto(0, 0));
  }
  pruebas::CarpetaTemporal casa;
  std::string clave;
  OpcionesServidor o;
};

TEST_F(CifradoServidor, EnModoOficinaHayCertificadoPropioYSoloTls13) {
  const fs::path datos = casa.ruta / "pgdata";
  {
    auto s = exigir(iniciar_servidor_bd(o));
    EXPECT_EQ(uno("SHOW ssl"), "off");
    EXPECT_FALSE(fs::exists(datos / archivo_certificado));
  }
  o.oficina = true;
  std::string primero;
  {
    auto s = exigir(iniciar_servidor_bd(o));
    EXPECT_EQ(uno("SHOW ssl"), "on");
    EXPECT_EQ(uno("SHOW ssl_min_protocol_version"), "TLSv1.3");
    struct stat st{};
    ASSERT_EQ(stat((datos / archivo_clave_tls).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, pruebas::cuenta().uid);
    primero = pruebas::leer_archivo(datos / archivo_certificado);
    EXPECT_TRUE(primero.starts_with("-----BEGIN CERTIFICATE-----"));
  }
  // The next start keeps it: the workstations have pinned it.
  auto s = exigir(iniciar_servidor_bd(o));
  EXPECT_EQ(pruebas::leer_archivo(datos / archivo_certificado), primero);
  for (const auto& e : fs::directory_iterator(datos)) EXPECT_FALSE(e.path().filename().string().starts_with(".tmp"));
}

// An engine folder whose server has no TLS, as a build without OpenSSL answers at start.
TEST_F(CifradoServidor, UnMotorSinTlsNoSirveParaLaOficina) {
  pruebas::CarpetaTemporal motor;
  fs::create_directories(motor.ruta / "bin");
  const std::string postgres =
      "#!/bin/sh\n"
      "if [ \"$1\" = --version ]; then echo 'postgres (PostgreSQL) 18.4'; exit 0; fi\n"
      "echo 'FATAL:  SSL is not supported by this build' >&2\n"
      "exit 1\n";
  std::ofstream(motor.ruta / "bin" / "postgres") << postgres;
  std::ofstream(motor.ruta / "bin" / "pg_ctl") << "#!/bin/sh\nexit 0\n";
  for (const char* p : {"bin/postgres", "bin/pg_ctl"}) fs::permissions(motor.ruta / p, fs::perms::all);
  fs::permissions(motor.ruta, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  fs::permissions(motor.ruta / "bin", fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  o.motor = motor.ruta;
  o.oficina = true;
  auto r = iniciar_servidor_bd(o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensaje,
            "El motor de PostgreSQL elegido no admite conexiones cifradas, que los puestos necesitan; usa el motor "
            "incluido con Zulk.");
}

TEST(Certificado, EsAutofirmadoYCadaUnoEsOtro) {
  auto a = exigir(crear_certificado("Zulk"));
  auto b = exigir(crear_certificado("Zulk"));
  EXPECT_NE(a.certificado, b.certificado);
  EXPECT_TRUE(a.clave.starts_with("-----BEGIN PRIVATE KEY-----"));
}

}  // namespace
}  // namespace zulk::db
