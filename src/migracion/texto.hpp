// Text rules of the migration's readers: full upper-casing for the characters a
// Windows-1252 table can hold, and white space by Unicode's White_Space property.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zulk::migracion {

// Full upper case: "ß" becomes "SS", "µ" Greek capital mu, "ÿ" "Ÿ", "š" "Š", "œ" "Œ", "ž" "Ž",
// "ƒ" "Ƒ", and every Latin-1 letter its capital. Other characters are left as they are.
std::string mayusculas(std::string_view texto);

// The text without any white-space character.
std::string sin_blancos(std::string_view texto);

// The pieces between runs of white space; none for a blank text.
std::vector<std::string_view> partir_en_blancos(std::string_view texto);

// The pieces between commas, each trimmed of white space; empty pieces left out.
std::vector<std::string_view> partir_en_comas(std::string_view texto);

// Characters (code points) of valid UTF-8 text.
std::size_t caracteres(std::string_view texto);

}  // namespace zulk::migracion
