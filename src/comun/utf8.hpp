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

// The text with every byte that starts no valid sequence replaced by U+FFFD.
std::string utf8_con_reemplazo(std::string_view texto);

// UTF-16 in either byte order to UTF-8; unpaired surrogates and an odd last byte become U+FFFD.
std::string de_utf16(std::string_view bytes, bool little_endian);

}  // namespace zulk::comun
