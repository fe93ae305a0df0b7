// "Today" for tests and support: ZULK_HOY (YYYY-MM-DD), which the server writes into the
// database at every start; without it the database takes the date in Lima.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "db/pool.hpp"

namespace zulk::registro {

// The date when it is a real calendar date in the form YYYY-MM-DD, else nothing.
std::optional<std::string> leer_hoy(std::string_view texto);

// ZULK_HOY when set and valid.
std::optional<std::string> hoy_de_entorno();

// Through the server's own (superuser) pool: fixes "today" to ZULK_HOY, or clears a date
// fixed by an earlier run, so that a production start always uses the clock.
std::expected<void, std::string> fijar_hoy(db::Pool& pool_servidor);

}  // namespace zulk::registro
