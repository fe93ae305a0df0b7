// The session's connection pool as every database command takes it.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "app/estado.hpp"

namespace zulk::comandos {

// A second handle to the logged-in user's pool, or "Inicia sesión" when nobody is logged in.
// The slot's mutex is held only while the handle is copied.
std::expected<std::shared_ptr<db::Pool>, std::string> pool_de_sesion(app::AppState& estado);

}  // namespace zulk::comandos
