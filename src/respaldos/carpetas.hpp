// Whether a folder may receive backups: there, outside the database's own folder, writable.
#pragma once

#include <filesystem>

#include "respaldos/error.hpp"

namespace zulk::respaldos {

// `datos` is the application data folder, whose `pgdata` no backup may go into.
Intento<void> comprobar_carpeta_respaldos(const std::filesystem::path& datos, const std::filesystem::path& carpeta);

}  // namespace zulk::respaldos
