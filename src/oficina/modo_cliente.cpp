// Switching to client mode: the address is tried before it is written, and the session of
// the earlier server is ended afterwards.
#include "oficina/modo_cliente.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "app/bloqueo.hpp"
#include "app/configuracion.hpp"
#include "auth/limite.hpp"
#include "auth/presencia.hpp"
#include "auth/texto.hpp"
#include "plataforma/descriptor.hpp"

namespace zulk::oficina {

namespace {

using Reloj = std::chrono::steady_clock;

constexpr std::string_view sin_respuesta = "El servidor no responde";

std::string texto_io(int error) { return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")"; }

// One address: 0 when it accepted, ETIMEDOUT when `fin` passed, else the error.
int conectar(const addrinfo& a, Reloj::time_point fin) {
  plataforma::Descriptor s(socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol));
  if (!s) return errno;
  if (connect(s.get(), a.ai_addr, a.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  for (;;) {
    const auto falta = std::chrono::ceil<std::chrono::milliseconds>(fin - Reloj::now()).count();
    if (falta <= 0) return ETIMEDOUT;
    pollfd p{s.get(), POLLOUT, 0};
    const int listo = poll(&p, 1, static_cast<int>(falta));
    if (listo < 0 && errno == EINTR) continue;
    if (listo < 0) return errno;
    if (listo == 0) return ETIMEDOUT;
    int error = 0;
    socklen_t largo = sizeof error;
    if (getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &error, &largo) != 0) return errno;
    return error;
  }
}

}  // namespace

std::expected<void, std::string> probar_servidor(const std::string& host, std::uint16_t puerto,
                                                 std::chrono::milliseconds limite) {
  const auto fin = Reloj::now() + limite;
  // Name resolution has no time-out of its own: the whole attempt runs under the bound.
  auto intento = auth::con_limite(limite, [host, puerto, fin]() -> std::expected<void, std::string> {
    addrinfo pista{};
    pista.ai_family = AF_UNSPEC;
    pista.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    if (int r = getaddrinfo(host.c_str(), std::to_string(puerto).c_str(), &pista, &lista); r != 0)
      return std::unexpected(std::string("failed to lookup address information: ") + gai_strerror(r));
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> dueno(lista, freeaddrinfo);
    int error = EHOSTUNREACH;
    for (const addrinfo* a = lista; a; a = a->ai_next) {
      error = conectar(*a, fin);
      if (error == 0) return {};
      if (error == ETIMEDOUT) return std::unexpected(std::string(sin_respuesta));
    }
    return std::unexpected(texto_io(error));
  });
  if (!intento) return std::unexpected(std::string(sin_respuesta));
  return *intento;
}

comandos::Resultado set_client_mode(plataforma::Aplicacion& app, app::AppState& estado, const std::string& host,
                                    std::uint16_t puerto) {
  auto cerrojo = estado.cerrojo_sesion.tomar();
  auto carpeta = app.carpeta_datos();
  if (!carpeta) return comandos::fallo(carpeta.error());
  if (auto r = app::bloquear_instancia(estado, *carpeta); !r) return comandos::fallo(r.error());
  auto leida = app::cargar_configuracion(*carpeta);
  if (!leida) return comandos::fallo(leida.error());
  if (*leida && std::holds_alternative<app::ConfigServidor>(**leida))
    return comandos::fallo("Este puesto aloja la base de datos");

  const std::string direccion(auth::recortar(host));
  if (direccion.empty() || direccion.find('\0') != std::string::npos || puerto == 0) return comandos::fallo("Dirección o puerto inválido");
  if (auto r = probar_servidor(direccion, puerto, std::chrono::seconds(5)); !r) return comandos::fallo(r.error());
  if (auto r = app::guardar_configuracion(*carpeta, app::ConfigCliente{direccion, puerto}); !r)
    return comandos::fallo(r.error());
  auth::desconectar_sesion(estado);
  return comandos::TextoJson::nulo();
}

}  // namespace zulk::oficina
