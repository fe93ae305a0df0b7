// The checks of the discovery datagrams, kept apart from the sockets so both sides share them.
#include "oficina/descubrimiento.hpp"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "comun/utf8.hpp"

namespace zulk::oficina {

namespace {

bool hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The hyphenated form of a version-4 UUID, in either letter case.
bool uuid_v4(std::string_view t) {
  if (t.size() != 36) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const bool guion = i == 8 || i == 13 || i == 18 || i == 23;
    if (guion ? t[i] != '-' : !hex(t[i])) return false;
  }
  return t[14] == '4';
}

std::string texto_ipv4(std::uint32_t direccion) {
  in_addr a{htonl(direccion)};
  char t[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, t, sizeof t);
  return t;
}

}  // namespace

Origen Origen::de(const sockaddr_storage& d) {
  if (d.ss_family != AF_INET) return {};
  const auto& v4 = reinterpret_cast<const sockaddr_in&>(d);
  return {true, ntohl(v4.sin_addr.s_addr), ntohs(v4.sin_port)};
}

bool direccion_privada(std::uint32_t d) {
  return (d >> 24) == 10 || (d >> 20) == ((172u << 4) | 1) || (d >> 16) == ((192u << 8) | 168) ||
         (d >> 16) == ((169u << 8) | 254);
}

bool nombre_valido(std::string_view n) {
  if (n.empty() || n.size() > 63) return false;
  return std::all_of(n.begin(), n.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
  });
}

std::string nombre_equipo() {
  // Windows names the computer in COMPUTERNAME; elsewhere the host name stands for it.
  if (const char* equipo = std::getenv("COMPUTERNAME")) return nombre_valido(equipo) ? equipo : "Zulk";
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0 && nombre_valido(host)) return host;
  return "Zulk";
}

std::string sondeo(std::string_view uuid) { return std::string(prefijo_sondeo) + std::string(uuid); }

std::optional<std::string> responder_a(const Origen& origen, std::string_view datagrama, std::uint16_t puerto,
                                       std::string_view nombre) {
  if (!origen.ipv4 || !direccion_privada(origen.direccion) || origen.puerto < 1024) return std::nullopt;
  if (datagrama.size() != prefijo_sondeo.size() + 36 || !datagrama.starts_with(prefijo_sondeo)) return std::nullopt;
  const auto uuid = datagrama.substr(prefijo_sondeo.size());
  if (!uuid_v4(uuid)) return std::nullopt;
  return std::string(prefijo_respuesta) + std::string(uuid) + " " + std::to_string(puerto) + " " + std::string(nombre);
}

std::optional<ServidorEncontrado> leer_respuesta(const Origen& origen, std::string_view datagrama,
                                                 std::string_view uuid) {
  if (!origen.ipv4 || !direccion_privada(origen.direccion) || origen.puerto != puerto_descubrimiento)
    return std::nullopt;
  if (!comun::es_utf8(datagrama) || !datagrama.starts_with(prefijo_respuesta)) return std::nullopt;
  auto resto = datagrama.substr(prefijo_respuesta.size());
  const auto blanco = resto.find(' ');
  if (blanco == std::string_view::npos || resto.substr(0, blanco) != uuid) return std::nullopt;
  resto.remove_prefix(blanco + 1);
  const auto otro = resto.find(' ');
  if (otro == std::string_view::npos) return std::nullopt;
  std::string_view cifras = resto.substr(0, otro);
  const std::string_view nombre = resto.substr(otro + 1);
  if (cifras.starts_with('+')) cifras.remove_prefix(1);
  unsigned puerto = 0;
  auto [fin, ec] = std::from_chars(cifras.data(), cifras.data() + cifras.size(), puerto);
  if (cifras.empty() || ec != std::errc() || fin != cifras.data() + cifras.size() || puerto < 1 || puerto > 65535)
    return std::nullopt;
  if (!nombre_valido(nombre)) return std::nullopt;
  return ServidorEncontrado{texto_ipv4(origen.direccion), std::string(nombre), static_cast<std::uint16_t>(puerto)};
}

void agregar(std::vector<ServidorEncontrado>& servidores, ServidorEncontrado nuevo) {
  if (std::find(servidores.begin(), servidores.end(), nuevo) == servidores.end())
    servidores.push_back(std::move(nuevo));
}

void ordenar(std::vector<ServidorEncontrado>& servidores) {
  std::stable_sort(servidores.begin(), servidores.end(),
                   [](const ServidorEncontrado& a, const ServidorEncontrado& b) { return a.nombre < b.nombre; });
}

}  // namespace zulk::oficina
