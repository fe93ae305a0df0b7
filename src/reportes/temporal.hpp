// Temporary files of the report writes: ".tmp" and six random letters and digits, created
// exclusively inside an open folder, so that a taken name is never reused.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "plataforma/descriptor.hpp"

namespace zulk::reportes {

struct Temporal {
  plataforma::Descriptor fd;
  std::string nombre;  // inside the folder
};

// `modo` before the umask. The error is the system's text.
std::expected<Temporal, std::string> crear_temporal(int carpeta, mode_t modo);

// Writes everything and flushes it to the device; the system's text on failure.
std::expected<void, std::string> escribir_y_sincronizar(int fd, std::string_view datos);

}  // namespace zulk::reportes
