// A workstation on a real network segment: the server in office mode on 10.77.0.1 takes an
// operator only over TLS with the pinned certificate; a plain connection or another
// certificate is refused.
#include <fstream>

#include "db/acceso.hpp"
#include "db/certificado.hpp"
#include "db/conexion.hpp"
#include "db/entorno.hpp"
#include "espacio_red.hpp"
#include "oficina/modo_cliente.hpp"

namespace zulk::pruebas {
namespace {

TEST(CifradoEnLaRed, UnPuestoEntraSoloConTlsYElCertificadoFijado) {
  Segmento red(2);
  ASSERT_TRUE(red.listo());
  CarpetaTemporal carpeta;
  const fs::path datos = carpeta.ruta / "pgdata";
  const std::string clave = copiar_semilla(datos);
  std::shared_ptr<db::ServidorEmbebido> servidor;
  red.en(0, [&] {
    auto o = opciones_de_prueba(datos, clave);
    o.puerto = 5433;
    o.oficina = true;
    servidor = exigir(db::iniciar_servidor_bd(o));
    // An operator role, and the access opened as the first preparation does.
    db::Parametros p;
    p.puerto = 5433;
    p.base = "zulk";
    p.usuario = "postgres";
    p.clave = clave;
    auto c = exigir(db::Conexion::conectar(p));
    exigir(c.ejecutar_guion("CREATE ROLE zulk_operadores NOLOGIN; "
                            "CREATE ROLE zk_prueba LOGIN PASSWORD 'clave-prueba' IN ROLE zulk_operadores"));
    exigir(db::ajustar_pg_hba(datos, false));
    exigir(c.ejecutar("SELECT pg_reload_conf()"));
  });
  ASSERT_TRUE(servidor);

  red.en(1, [&] {
    // The probe of a workstation takes the certificate the server shows.
    const std::string fijado = exigir(oficina::probar_servidor("10.77.0.1", 5433, std::chrono::seconds(5)));
    EXPECT_EQ(fijado, leer_archivo(datos / db::archivo_certificado));
    CarpetaTemporal puesto;
    std::ofstream(puesto.ruta / "servidor.crt") << fijado;
    std::ofstream(puesto.ruta / "otro.crt") << exigir(db::crear_certificado("Zulk")).certificado;

    db::Parametros p;
    p.host = "10.77.0.1";
    p.puerto = 5433;
    p.base = "zulk";
    p.usuario = "zk_prueba";
    p.clave = "clave-prueba";
    p.certificado = puesto.ruta / "servidor.crt";
    auto c = exigir(db::Conexion::conectar(p));
    auto tls = exigir(c.ejecutar("SELECT ssl, version FROM pg_stat_ssl WHERE pid = pg_backend_pid()"));
    EXPECT_EQ(tls.texto(0, 0), "t");
    EXPECT_EQ(tls.texto(0, 1), "TLSv1.3");

    p.certificado = puesto.ruta / "otro.crt";
    auto otro = db::Conexion::conectar(p);
    ASSERT_FALSE(otro);
    EXPECT_EQ(db::mensaje_de_error(otro.error()), db::certificado_distinto);

    p.certificado.reset();
    auto plana = db::Conexion::conectar(p);
    ASSERT_FALSE(plana);
    EXPECT_EQ(plana.error().sqlstate, "28000") << db::mensaje_de_error(plana.error());
  });
  exigir(servidor->detener());
}

}  // namespace
}  // namespace zulk::pruebas
