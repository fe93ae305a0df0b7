// Discovery on a real network segment inside namespaces made by the test: the responder of
// each server and the search of a workstation, through the dispatcher.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>

#include "comandos/despacho.hpp"
#include "comun/llamadas.hpp"
#include "db/pool.hpp"
#include "espacio_red.hpp"
#include "oficina/anuncio.hpp"
#include "oficina/busqueda.hpp"

namespace zulk::pruebas {
namespace {

using comandos::Json;

// The server pool only marks the responder's life; it never connects here.
std::shared_ptr<db::Pool> pool_de_vida() { return std::make_shared<db::Pool>(db::OpcionesPool{}); }

class Descubrimiento : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("ZULK_SONDEO"); }

  // Starts a responder inside computer i, announced under `nombre`.
  void anunciar(const Segmento& red, int i, const std::string& nombre, const std::shared_ptr<db::Pool>& pool,
                std::uint16_t puerto = 5433) {
    red.en(i, [&] {
      setenv("COMPUTERNAME", nombre.c_str(), 1);
      oficina::iniciar_anuncio_oficina(pool, puerto);
      unsetenv("COMPUTERNAME");
    });
  }

  // `buscar_servidores` called as the page does, from computer i.
  Contestacion buscar(const Segmento& red, int i) {
    Contestacion r{false, ""};
    red.en(i, [&] {
      AppFalsa app;
      comandos::Despachador d(comandos::tabla_de_comandos(), app, std::make_shared<app::AppState>());
      r = llamar(d, "buscar_servidores");
    });
    return r;
  }
};

TEST_F(Descubrimiento, UnPuestoEncuentraAlServidorPorDifusion) {
  Segmento red(2);
  ASSERT_TRUE(red.listo());
  auto pool = pool_de_vida();
  anunciar(red, 0, "OFICINA-1", pool);
  auto r = buscar(red, 1);  // 255.255.255.255
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor, R"([{"host":"10.77.0.1","nombre":"OFICINA-1","puerto":5433}])");

  setenv("ZULK_SONDEO", "10.77.0.255", 1);
  EXPECT_EQ(Json::parse(buscar(red, 1).valor), Json::parse(r.valor));
}

TEST_F(Descubrimiento, VariosServidoresSeListanPorNombreYLosHomonimosPorLlegada) {
  Segmento red(4);
  ASSERT_TRUE(red.listo());
  auto pool = pool_de_vida();
  anunciar(red, 0, "OFICINA", pool, 5433);
  anunciar(red, 1, "ARCHIVO", pool, 6000);
  anunciar(red, 2, "OFICINA", pool, 5433);
  auto r = buscar(red, 3);
  ASSERT_TRUE(r.ok) << r.valor;
  auto lista = Json::parse(r.valor);
  ASSERT_EQ(lista.size(), 3u) << r.valor;
  EXPECT_EQ(lista[0], Json::parse(R"({"host":"10.77.0.2","nombre":"ARCHIVO","puerto":6000})"));
  EXPECT_EQ(lista[1]["nombre"], "OFICINA");
  EXPECT_EQ(lista[2]["nombre"], "OFICINA");
  EXPECT_NE(lista[1]["host"], lista[2]["host"]);
}

TEST_F(Descubrimiento, SinServidoresLaRespuestaEsUnaListaVacia) {
  Segmento red(1);
  ASSERT_TRUE(red.listo());
  auto r = buscar(red, 0);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.valor, "[]");
}

TEST_F(Descubrimiento, UnaDireccionDeSondeoInvalidaOInalcanzableFallaConElTextoDelComando) {
  Segmento red(1);
  ASSERT_TRUE(red.listo());
  for (const char* destino : {"no-es-una-ip", "203.0.113.9"}) {  // the second has no route
    setenv("ZULK_SONDEO", destino, 1);
    auto r = buscar(red, 0);
    EXPECT_FALSE(r.ok) << destino;
    EXPECT_EQ(Json::parse(r.valor), oficina::fallo_busqueda) << destino;
  }
}

TEST_F(Descubrimiento, ElRespondedorTerminaCuandoSeCierraElGrupoDelServidor) {
  Segmento red(2);
  ASSERT_TRUE(red.listo());
  auto cerrado = pool_de_vida();
  auto soltado = pool_de_vida();
  anunciar(red, 0, "CERRADO", cerrado);
  anunciar(red, 1, "SOLTADO", soltado);
  cerrado->cerrar();
  soltado.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the responders look every 200 ms
  auto libre = pool_de_vida();
  red.en(0, [&] { EXPECT_EQ(oficina::buscar_servidores(INADDR_BROADCAST).value(), std::vector<oficina::ServidorEncontrado>{}); });
  // The port is free again: a new responder can bind it.
  anunciar(red, 0, "NUEVO", libre);
  red.en(1, [&] {
    auto r = oficina::buscar_servidores(INADDR_BROADCAST);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ(r->front().nombre, "NUEVO");
  });
}

// A raw probe from a given source address of computer 1 to computer 0's responder.
std::optional<std::string> sondear_desde(const Segmento& red, const std::string& origen, std::uint16_t puerto_origen,
                                         const std::string& datagrama) {
  std::optional<std::string> respuesta;
  red.en(1, [&] {
    plataforma::Descriptor s(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, origen.c_str(), &local.sin_addr);
    local.sin_port = htons(puerto_origen);
    ASSERT_EQ(bind(s.get(), reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << origen;
    sockaddr_in hacia{};
    hacia.sin_family = AF_INET;
    inet_pton(AF_INET, Segmento::direccion(0).c_str(), &hacia.sin_addr);
    hacia.sin_port = htons(oficina::puerto_descubrimiento);
    ASSERT_GT(sendto(s.get(), datagrama.data(), datagrama.size(), 0, reinterpret_cast<sockaddr*>(&hacia), sizeof hacia), 0);
    pollfd p{s.get(), POLLIN, 0};
    if (poll(&p, 1, 500) == 1) {
      char buffer[256];
      const auto n = recv(s.get(), buffer, sizeof buffer, 0);
      if (n > 0) respuesta = std::string(buffer, static_cast<std::size_t>(n));
    }
  });
  return respuesta;
}

TEST_F(Descubrimiento, ElRespondedorIgnoraOrigenesPublicosYSigueTrasUnDatagramaGrande) {
  Segmento red(2);
  ASSERT_TRUE(red.listo());
  // Computer 1 also holds a public and a link-local address; the server could answer both.
  ASSERT_TRUE(red.ip({"-n", red.nombre(1), "addr", "add", "198.51.100.2/24", "dev", "eth0"}));
  ASSERT_TRUE(red.ip({"-n", red.nombre(1), "addr", "add", "169.254.7.2/16", "dev", "eth0"}));
  ASSERT_TRUE(red.ip({"-n", red.nombre(0), "route", "add", "198.51.100.0/24", "dev", "eth0"}));
  ASSERT_TRUE(red.ip({"-n", red.nombre(0), "route", "add", "169.254.0.0/16", "dev", "eth0"}));
  auto pool = pool_de_vida();
  anunciar(red, 0, "OFICINA", pool);
  const std::string probe = oficina::sondeo("0b6f7a2e-3c1d-4e5f-8a9b-0c1d2e3f4a5b");
  EXPECT_FALSE(sondear_desde(red, "198.51.100.2", 40000, probe));
  EXPECT_FALSE(sondear_desde(red, "10.77.0.2", 80, probe));
  EXPECT_FALSE(sondear_desde(red, "10.77.0.2", 40001, std::string(300, 'x')));
  EXPECT_EQ(sondear_desde(red, "169.254.7.2", 40002, probe),
            "ZULK-SERVIDOR/1 0b6f7a2e-3c1d-4e5f-8a9b-0c1d2e3f4a5b 5433 OFICINA");
  EXPECT_TRUE(sondear_desde(red, "10.77.0.2", 40003, probe));
}

}  // namespace
}  // namespace zulk::pruebas
