// The user's export preference on this computer: a folder to save reports into, or none to
// ask each time. One small JSON file per user in the local data folder.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "app/estado.hpp"
#include "plataforma/aplicacion.hpp"
#include "plataforma/dialogos.hpp"

namespace zulk::reportes {

// "exportacion-{user id}.json" in the local data folder, for the logged-in user.
std::expected<std::filesystem::path, std::string> ruta_preferencia_exportacion(plataforma::Aplicacion& app,
                                                                                app::AppState& estado);

// The stored folder; none for "ask" (null or no file).
std::expected<std::optional<std::string>, std::string> leer_preferencia_exportacion(
    const std::filesystem::path& ruta);

// `accion` "consultar", "elegir" or "preguntar"; the choice in force afterwards.
std::expected<std::optional<std::string>, std::string> operar_carpeta_exportacion(
    const std::string& accion, const std::filesystem::path& ruta, plataforma::Dialogos& dialogos);

}  // namespace zulk::reportes
