// Standard base64 with "=" padding: the program's one encoder and one strict decoder.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace zulk::comun {

std::string a_base64(std::string_view bytes);

// Strict: the whole text, padding required, no stray bits in the last symbol. The error
// names the first fault in Spanish.
std::expected<std::string, std::string> de_base64(std::string_view texto);

}  // namespace zulk::comun
