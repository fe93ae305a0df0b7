// The session pool helper shared by the database commands.
#include "comandos/sesion.hpp"

namespace zulk::comandos {

std::expected<std::shared_ptr<db::Pool>, std::string> pool_de_sesion(app::AppState& estado) {
  auto pool = estado.pool_sesion.copiar();
  if (!pool) return std::unexpected(std::string("Inicia sesión"));
  return pool;
}

}  // namespace zulk::comandos
