// `acceso_oficina`: shows and switches whether the office's workstations may reach this
// server's database from the next start on.
#pragma once

#include <optional>

#include "app/estado.hpp"
#include "comandos/llamada.hpp"
#include "plataforma/aplicacion.hpp"

namespace zulk::oficina {

comandos::Resultado acceso_oficina(plataforma::Aplicacion& app, app::AppState& estado, std::optional<bool> activar);

}  // namespace zulk::oficina
