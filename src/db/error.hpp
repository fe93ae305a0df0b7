// A database error as a value, and the one helper that turns it into the text the user sees.
#pragma once

#include <string>
#include <string_view>

namespace zulk::db {

struct ErrorBd {
  // Empty when the client itself failed (connection lost, time-out, bad input); the
  // server's five-character code otherwise.
  std::string sqlstate;
  // The server's primary message, or the client's own description.
  std::string mensaje;
  std::string detalle;
  std::string sugerencia;

  bool del_servidor() const { return !sqlstate.empty(); }
  static ErrorBd cliente(std::string texto) { return {{}, std::move(texto), {}, {}}; }
};

// The server's primary message only, or the client's description; never empty.
std::string mensaje_de_error(const ErrorBd& error);

// The client's whole description: "error returned from database: " and the server's
// message for a server error, the client's text otherwise.
std::string descripcion_de_error(const ErrorBd& error);

}  // namespace zulk::db
