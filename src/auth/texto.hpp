// Trimming of user-typed text, with Unicode's white space as the blanks.
#pragma once

#include <cstdint>
#include <string_view>

namespace zulk::auth {

// Unicode's White_Space property.
bool es_blanco(std::uint32_t c);

// `texto` without the white space (Unicode White_Space, read as UTF-8) at both ends.
std::string_view recortar(std::string_view texto);

}  // namespace zulk::auth
