// The search: one socket per call, its probes confined to the local segment (TTL 1).
#include "oficina/busqueda.hpp"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "comandos/argumentos.hpp"
#include "plataforma/descriptor.hpp"
#include "plataforma/uuid.hpp"

namespace zulk::oficina {

namespace {

using Reloj = std::chrono::steady_clock;
constexpr auto escucha = std::chrono::milliseconds(900);
constexpr std::size_t maximo_servidores = 32;

}  // namespace

std::expected<std::uint32_t, std::string> direccion_de_sondeo() {
  const char* texto = std::getenv("ZULK_SONDEO");
  if (!texto || !*texto) return INADDR_BROADCAST;
  in_addr a{};
  if (inet_pton(AF_INET, texto, &a) != 1) return std::unexpected(std::string(fallo_busqueda));
  return ntohl(a.s_addr);
}

std::expected<std::vector<ServidorEncontrado>, std::string> buscar_servidores(std::uint32_t destino) {
  const auto fallar = std::unexpected(std::string(fallo_busqueda));
  plataforma::Descriptor s(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!s) return fallar;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  const int si = 1, ttl = 1;
  if (bind(s.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      setsockopt(s.get(), SOL_SOCKET, SO_BROADCAST, &si, sizeof si) != 0 ||
      setsockopt(s.get(), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0)
    return fallar;

  const std::string uuid = plataforma::Uuid::v4().texto();
  const std::string probe = sondeo(uuid);
  sockaddr_in hacia{};
  hacia.sin_family = AF_INET;
  hacia.sin_addr.s_addr = htonl(destino);
  hacia.sin_port = htons(puerto_descubrimiento);

  std::vector<ServidorEncontrado> servidores;
  for (int ronda = 0; ronda < 2 && servidores.size() < maximo_servidores; ++ronda) {
    if (sendto(s.get(), probe.data(), probe.size(), 0, reinterpret_cast<sockaddr*>(&hacia), sizeof hacia) < 0)
      return fallar;
    const auto fin = Reloj::now() + escucha;
    while (servidores.size() < maximo_servidores) {
      const auto falta = std::chrono::ceil<std::chrono::milliseconds>(fin - Reloj::now()).count();
      if (falta <= 0) break;
      pollfd p{s.get(), POLLIN, 0};
      const int listo = poll(&p, 1, static_cast<int>(falta));
      if (listo < 0 && errno == EINTR) continue;
      if (listo <= 0) break;
      char buffer[tamano_datagrama];
      sockaddr_storage origen{};
      socklen_t largo = sizeof origen;
      const ssize_t n = recvfrom(s.get(), buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&origen),
                                 &largo);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;  // a receive error ends the round, not the search
      if (static_cast<std::size_t>(n) > sizeof buffer) continue;  // oversized: not a reply of ours
      if (auto servidor = leer_respuesta(Origen::de(origen), std::string_view(buffer, static_cast<std::size_t>(n)), uuid))
        agregar(servidores, std::move(*servidor));
    }
  }
  ordenar(servidores);
  return servidores;
}

comandos::Resultado buscar_servidores() {
  auto destino = direccion_de_sondeo();
  if (!destino) return comandos::fallo(destino.error());
  auto servidores = buscar_servidores(*destino);
  if (!servidores) return comandos::fallo(servidores.error());
  return comandos::resultado_de(*servidores);
}

}  // namespace zulk::oficina
