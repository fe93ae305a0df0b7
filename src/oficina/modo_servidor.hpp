// `set_server_mode`: makes this computer the office's server and prepares its database.
#pragma once

#include "app/estado.hpp"
#include "comandos/llamada.hpp"
#include "plataforma/aplicacion.hpp"

namespace zulk::oficina {

comandos::Resultado set_server_mode(plataforma::Aplicacion& app, app::AppState& estado, bool oficina);

}  // namespace zulk::oficina
