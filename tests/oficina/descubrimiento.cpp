// The discovery datagrams: what the responder answers and what the search accepts.
#include "oficina/descubrimiento.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace zulk::oficina {
namespace {

Origen ipv4(const char* direccion, std::uint16_t puerto) {
  in_addr a{};
  inet_pton(AF_INET, direccion, &a);
  return {true, ntohl(a.s_addr), puerto};
}

constexpr const char* uuid = "0b6f7a2e-3c1d-4e5f-8a9b-0c1d2e3f4a5b";

TEST(ResponderA, ContestaSoloSondeosValidosDesdeDireccionesPrivadas) {
  const std::string bueno = sondeo(uuid);
  ASSERT_EQ(bueno.size(), 50u);
  struct Caso {
    Origen origen;
    std::string datagrama;
    bool contesta;
  };
  const Caso casos[] = {
      {ipv4("10.1.2.3", 50000), bueno, true},
      {ipv4("172.16.0.1", 50000), bueno, true},
      {ipv4("172.31.255.254", 1024), bueno, true},
      {ipv4("192.168.1.20", 50000), bueno, true},
      {ipv4("169.254.7.2", 50000), bueno, true},
      {ipv4("10.1.2.3", 50000), sondeo("0B6F7A2E-3C1D-4E5F-8A9B-0C1D2E3F4A5B"), true},
      {ipv4("172.32.0.1", 50000), bueno, false},
      {ipv4("172.15.255.255", 50000), bueno, false},
      {ipv4("8.8.8.8", 50000), bueno, false},
      {ipv4("127.0.0.1", 50000), bueno, false},
      {Origen{}, bueno, false},  // IPv6
      {ipv4("10.1.2.3", 80), bueno, false},
      {ipv4("10.1.2.3", 1023), bueno, false},
      {ipv4("10.1.2.3", 50000), bueno.substr(0, 49), false},
      {ipv4("10.1.2.3", 50000), bueno + "0", false},
      {ipv4("10.1.2.3", 50000), sondeo("0b6f7a2e-3c1d-3e5f-8a9b-0c1d2e3f4a5b"), false},  // version 3
      {ipv4("10.1.2.3", 50000), sondeo("0b6f7a2e3c1d-4e5f-8a9b-0c1d2e3f4a5b0"), false},
      {ipv4("10.1.2.3", 50000), sondeo("0b6f7a2e-3c1d-4e5f-8a9b-0c1d2e3f4a5g"), false},
      {ipv4("10.1.2.3", 50000), "ZULK-BUSCAR/2 " + std::string(uuid), false},
      {ipv4("10.1.2.3", 50000), "zulk-buscar/1 " + std::string(uuid), false},
  };
  for (const auto& c : casos) {
    auto r = responder_a(c.origen, c.datagrama, 5433, "OFICINA");
    EXPECT_EQ(r.has_value(), c.contesta) << c.datagrama << " from " << c.origen.direccion << ":" << c.origen.puerto;
    if (r) {
      EXPECT_EQ(*r, "ZULK-SERVIDOR/1 " + c.datagrama.substr(14) + " 5433 OFICINA");
    }
  }
}

TEST(LeerRespuesta, AceptaSoloLaRespuestaDeUnServidorAEsteSondeo) {
  const auto de_lan = ipv4("192.168.1.20", puerto_descubrimiento);
  const std::string pre = "ZULK-SERVIDOR/1 " + std::string(uuid) + " ";
  struct Caso {
    Origen origen;
    std::string datagrama;
    std::optional<ServidorEncontrado> esperado;
  };
  const ServidorEncontrado oficina{"192.168.1.20", "OFICINA", 5433};
  const Caso casos[] = {
      {de_lan, pre + "5433 OFICINA", oficina},
      {de_lan, pre + "+5433 OFICINA", oficina},
      {de_lan, pre + "65535 a_b-C9", ServidorEncontrado{"192.168.1.20", "a_b-C9", 65535}},
      {ipv4("169.254.3.4", puerto_descubrimiento), pre + "5433 X", ServidorEncontrado{"169.254.3.4", "X", 5433}},
      {ipv4("192.168.1.20", 45434), pre + "5433 OFICINA", std::nullopt},
      {ipv4("8.8.8.8", puerto_descubrimiento), pre + "5433 OFICINA", std::nullopt},
      {Origen{}, pre + "5433 OFICINA", std::nullopt},
      {de_lan, "ZULK-SERVIDOR/1 0B6F7A2E-3C1D-4E5F-8A9B-0C1D2E3F4A5B 5433 OFICINA", std::nullopt},
      {de_lan, pre + "0 OFICINA", std::nullopt},
      {de_lan, pre + "65536 OFICINA", std::nullopt},
      {de_lan, pre + "++5433 OFICINA", std::nullopt},
      {de_lan, pre + "-5433 OFICINA", std::nullopt},
      {de_lan, pre + " 5433 OFICINA", std::nullopt},
      {de_lan, pre + "5433", std::nullopt},
      {de_lan, pre + "5433 ", std::nullopt},
      {de_lan, pre + "5433 DOS NOMBRES", std::nullopt},
      {de_lan, pre + "5433 " + std::string(64, 'a'), std::nullopt},
      {de_lan, pre + "5433 " + std::string(63, 'a'), ServidorEncontrado{"192.168.1.20", std::string(63, 'a'), 5433}},
      {de_lan, pre + "5433 Peña", std::nullopt},
      {de_lan, pre + "5433 OFI\xff", std::nullopt},
      {de_lan, "ZULK-BUSCAR/1 " + std::string(uuid), std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(leer_respuesta(c.origen, c.datagrama, uuid), c.esperado) << c.datagrama;
}

TEST(Servidores, SinRepetidosYOrdenadosPorNombreConservandoLaLlegada) {
  std::vector<ServidorEncontrado> v;
  agregar(v, {"10.0.0.2", "zeta", 5433});
  agregar(v, {"10.0.0.3", "Alfa", 5433});
  agregar(v, {"10.0.0.1", "alfa", 5433});
  agregar(v, {"10.0.0.2", "zeta", 5433});  // answered both rounds
  agregar(v, {"10.0.0.4", "alfa", 5433});  // same name, another address
  agregar(v, {"10.0.0.1", "alfa", 5434});  // same address, another port
  ordenar(v);
  const std::vector<ServidorEncontrado> esperado = {
      {"10.0.0.3", "Alfa", 5433}, {"10.0.0.1", "alfa", 5433}, {"10.0.0.4", "alfa", 5433},
      {"10.0.0.1", "alfa", 5434}, {"10.0.0.2", "zeta", 5433}};
  EXPECT_EQ(v, esperado);
}

TEST(NombreEquipo, ComputernameValidoOZulk) {
  struct Caso {
    const char* valor;
    const char* esperado;
  };
  for (const auto& c : {Caso{"OFICINA-1", "OFICINA-1"}, Caso{"pc_contable", "pc_contable"}, Caso{"pc.local", "Zulk"},
                        Caso{"Peña", "Zulk"}, Caso{"", "Zulk"}, Caso{"con blanco", "Zulk"}}) {
    setenv("COMPUTERNAME", c.valor, 1);
    EXPECT_EQ(nombre_equipo(), c.esperado) << c.valor;
  }
  setenv("COMPUTERNAME", std::string(64, 'x').c_str(), 1);
  EXPECT_EQ(nombre_equipo(), "Zulk");
  unsetenv("COMPUTERNAME");
  EXPECT_TRUE(nombre_valido(nombre_equipo()));
}

}  // namespace
}  // namespace zulk::oficina
