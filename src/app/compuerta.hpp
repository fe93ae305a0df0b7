// The version gate: the schema never runs over a database of a newer program, nor over an
// older one without a verified backup.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "db/pool.hpp"

namespace zulk::app {

std::expected<void, std::string> pasar_compuerta_version(db::Pool& pool, const std::filesystem::path& carpeta);

}  // namespace zulk::app
