// The HTTP client of the update server and the channel's fetch.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "comun/http.hpp"

namespace zulk::actualizaciones {

struct ClienteActualizaciones {
  std::string base;  // the server's https base address, no trailing slash
  comun::OpcionesHttp opciones;     // no redirects, 10 s to connect
  comun::OpcionesRecepcion recepcion;  // https only, the trusted CA, the read limit
};

// The client of this build's channel; the channel message when there is none to build.
std::expected<ClienteActualizaciones, std::string_view> cliente_actualizaciones();

// The body of "{base}/beta.json": status 200, within 15 seconds, at most 16,384 bytes (the
// verification message above that, checked before a piece is kept); the channel message
// for any other failure.
std::expected<std::string, std::string_view> leer_canal(const ClienteActualizaciones& cliente);

}  // namespace zulk::actualizaciones
