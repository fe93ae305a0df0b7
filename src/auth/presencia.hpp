// Presence of the logged-in session and the end of a session.
#pragma once

#include <optional>
#include <string>

#include "app/estado.hpp"
#include "comandos/llamada.hpp"

namespace zulk::auth {

// Forgets the session (pool, conflict slot, presence identifier, SIRE preview) and removes
// its presence row, that last step bounded to 2 seconds. Never fails.
void desconectar_sesion(app::AppState& estado);

// [activos, en_empresa]; the version-conflict object when the server refuses this program.
comandos::Resultado actualizar_presencia(app::AppState& estado, const std::optional<std::string>& ruc);

comandos::Resultado cerrar_sesion(app::AppState& estado);

}  // namespace zulk::auth
