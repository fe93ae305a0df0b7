// The single-instance lock: one copy of the program per user works with the settings and the database.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/estado.hpp"

namespace zulk::app {

inline constexpr std::string_view zulk_ya_abierta =
    "Zulk ya está abierta. Usa el icono junto al reloj de Windows.";

// Takes the exclusive lock on `zulk.lock` in `carpeta` and keeps the open file in the state
// until the process ends. Succeeds at once when this state already holds it.
std::expected<void, std::string> bloquear_instancia(AppState& state, const std::filesystem::path& carpeta);

}  // namespace zulk::app
