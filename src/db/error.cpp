// Texts of database errors for the user.
#include "db/error.hpp"

namespace zulk::db {

namespace {
constexpr std::string_view sin_texto = "Error desconocido de la base de datos";
}

std::string mensaje_de_error(const ErrorBd& error) {
  if (error.mensaje.empty()) return std::string(sin_texto);
  return error.mensaje;
}

std::string descripcion_de_error(const ErrorBd& error) {
  if (error.del_servidor()) return "error returned from database: " + mensaje_de_error(error);
  return mensaje_de_error(error);
}

}  // namespace zulk::db
