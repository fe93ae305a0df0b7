// PostgreSQL's text form of one-dimensional text[] values, for binding and reading arrays.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zulk::db {

// Every element quoted, quotes and backslashes escaped: "{\"a\",\"b\"}".
std::string arreglo_texto(const std::vector<std::string>& elementos);

// None unless `texto` is a one-dimensional text[] without NULLs.
std::optional<std::vector<std::string>> leer_arreglo_texto(std::string_view texto);

}  // namespace zulk::db
