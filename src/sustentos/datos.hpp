// The registered document's data (a JSON object from the database) as the readers take it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace zulk::sustentos {

// The member's text; "" when it is missing or not a string.
inline std::string texto_de(const nlohmann::json& datos, const char* clave) {
  const auto i = datos.find(clave);
  return i != datos.end() && i->is_string() ? i->get<std::string>() : std::string();
}

}  // namespace zulk::sustentos
