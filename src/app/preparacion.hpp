// Server preparation: what the main computer does at every start before anyone logs in.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "app/arranque.hpp"
#include "app/configuracion.hpp"

namespace zulk::app {

std::expected<EstadoArranque, std::string> preparar_servidor(const AppConfig& config,
                                                             const std::filesystem::path& carpeta,
                                                             plataforma::Aplicacion& app, AppState& estado);

}  // namespace zulk::app
