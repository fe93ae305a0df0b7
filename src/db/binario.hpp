// bytea values as libpq's text protocol carries them: "\x" and two hex digits a byte; and
// bytea[] in the binary protocol.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/conexion.hpp"

namespace zulk::db {

Param bytea(std::string_view bytes);
// A bytea[] of these values, sent in binary: no hex form to write or read.
Param arreglo_bytea(const std::vector<std::string_view>& valores);
// Nothing for text that is not the hex form.
std::optional<std::string> leer_bytea(std::string_view texto);

}  // namespace zulk::db
