// The discovery responder: one UDP socket on port 45433, one datagram at a time, a short
// pause after each answer so that a flood of probes costs little.
#include "oficina/anuncio.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "oficina/descubrimiento.hpp"
#include "plataforma/descriptor.hpp"

namespace zulk::oficina {

namespace {

constexpr auto pausa_tras_respuesta = std::chrono::milliseconds(60);
constexpr int vigilancia_ms = 200;  // how often the pool is looked at between datagrams

void responder(plataforma::Descriptor socket, std::weak_ptr<db::Pool> pool, std::uint16_t puerto, std::string nombre) {
  char buffer[tamano_datagrama];
  for (;;) {
    auto vivo = pool.lock();
    if (!vivo || vivo->cerrado()) return;
    vivo.reset();
    pollfd p{socket.get(), POLLIN, 0};
    const int listo = poll(&p, 1, vigilancia_ms);
    if (listo < 0 && errno == EINTR) continue;
    if (listo < 0) return;
    if (listo == 0) continue;
    sockaddr_storage origen{};
    socklen_t largo = sizeof origen;
    const ssize_t n = recvfrom(socket.get(), buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&origen),
                               &largo);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return;
    // An oversized datagram is ignored: a stranger must not be able to end the responder.
    if (static_cast<std::size_t>(n) > sizeof buffer) continue;
    auto respuesta = responder_a(Origen::de(origen), std::string_view(buffer, static_cast<std::size_t>(n)), puerto, nombre);
    if (!respuesta) continue;
    (void)sendto(socket.get(), respuesta->data(), respuesta->size(), 0, reinterpret_cast<sockaddr*>(&origen), largo);
    std::this_thread::sleep_for(pausa_tras_respuesta);
  }
}

}  // namespace

void iniciar_anuncio_oficina(std::shared_ptr<db::Pool> pool, std::uint16_t puerto) {
  plataforma::Descriptor s(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!s) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(puerto_descubrimiento);
  if (bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
  // The pool is only watched: the responder must not keep it open.
  std::thread(responder, std::move(s), std::weak_ptr<db::Pool>(pool), puerto, nombre_equipo()).detach();
}

}  // namespace zulk::oficina
