// The first administrator of a new main computer and its pending credentials.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app/configuracion.hpp"
#include "db/pool.hpp"

namespace zulk::app {

using Credenciales = std::pair<std::string, std::string>;

// Creates "admin" when there is no user, keeping its password pending in the settings until
// its first login; answers the pair while it is pending. `config` is updated with what is saved.
std::expected<std::optional<Credenciales>, std::string> primer_administrador(db::Pool& pool, ConfigServidor& config,
                                                                             const std::filesystem::path& carpeta);

// The generated password: the first 16 characters of a new random UUID's text.
std::string clave_generada();

}  // namespace zulk::app
