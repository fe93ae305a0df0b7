// UTF-8 checks shared by every reader of outside text, and the one decoder and encoder of
// single characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zulk::comun {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool es_utf8(std::string_view texto);

// The character that starts at byte `i` into `c`, and its length in bytes; 0 when no strict
// UTF-8 sequence starts there.
std::size_t leer_utf8(std::string_view texto, std::size_t i, std::uint32_t& c);

// Appends the UTF-8 of the character `c` (at most U+10FFFF).
void poner_utf8(std::string& destino, std::uint32_t c);

}  // namespace zulk::comun
