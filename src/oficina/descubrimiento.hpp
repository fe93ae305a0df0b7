// The office discovery datagrams on UDP port 45433: the probe a workstation broadcasts, the
// reply a server sends back, and the rules both sides check.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comandos/lector.hpp"

namespace zulk::oficina {

inline constexpr std::uint16_t puerto_descubrimiento = 45433;
inline constexpr std::string_view prefijo_sondeo = "ZULK-BUSCAR/1 ";
inline constexpr std::string_view prefijo_respuesta = "ZULK-SERVIDOR/1 ";
inline constexpr std::size_t tamano_datagrama = 128;

// Where a datagram came from: an IPv4 address in host order and a port, or another family.
struct Origen {
  bool ipv4 = false;
  std::uint32_t direccion = 0;
  std::uint16_t puerto = 0;
  static Origen de(const sockaddr_storage& direccion);
};

// 10/8, 172.16/12, 192.168/16 and 169.254/16.
bool direccion_privada(std::uint32_t direccion);

// 1 to 63 digits, ASCII letters, "_" or "-".
bool nombre_valido(std::string_view nombre);

// COMPUTERNAME when valid; when it is not set, the host name when valid; otherwise "Zulk".
std::string nombre_equipo();

std::string sondeo(std::string_view uuid);

// The responder's answer to one datagram, or nothing when it must be ignored.
std::optional<std::string> responder_a(const Origen& origen, std::string_view datagrama, std::uint16_t puerto,
                                       std::string_view nombre);

struct ServidorEncontrado {
  std::string host;
  std::string nombre;
  std::uint16_t puerto = 0;
  bool operator==(const ServidorEncontrado&) const = default;
};
constexpr auto declaracion(comandos::Tipo<ServidorEncontrado>) {
  using comandos::requerido;
  return comandos::registro("ServidorEncontrado", requerido("host", &ServidorEncontrado::host),
                            requerido("nombre", &ServidorEncontrado::nombre),
                            requerido("puerto", &ServidorEncontrado::puerto));
}

// A server's reply to the probe `uuid`, or nothing when it must be ignored.
std::optional<ServidorEncontrado> leer_respuesta(const Origen& origen, std::string_view datagrama,
                                                 std::string_view uuid);

// Adds `nuevo` unless an equal server is there already.
void agregar(std::vector<ServidorEncontrado>& servidores, ServidorEncontrado nuevo);

// By name, comparing bytes; equal names keep their arrival order.
void ordenar(std::vector<ServidorEncontrado>& servidores);

}  // namespace zulk::oficina
