// Opening a file that must be a regular one.
#pragma once

#include <expected>
#include <filesystem>

#include "plataforma/descriptor.hpp"

namespace zulk::comun {

// Opens an existing regular file for reading (links followed), never waiting on a FIFO or
// device under the name; the system's error number otherwise.
std::expected<plataforma::Descriptor, int> abrir_archivo_regular(const std::filesystem::path& ruta);

}  // namespace zulk::comun
