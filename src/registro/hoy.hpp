// "Today" for tests and support: ZULK_HOY (YYYY-MM-DD), passed to the database as zulk.hoy.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zulk::registro {

// The date when it is a real calendar date in the form YYYY-MM-DD, else nothing.
std::optional<std::string> leer_hoy(std::string_view texto);

// ZULK_HOY when set and valid; the session pool adds it as the setting zulk.hoy.
std::optional<std::string> hoy_de_entorno();

}  // namespace zulk::registro
