// Windows-1252 text, as MasterCont's tables and many SUNAT files are written, decoded to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zulk::comun {

// The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D): U+FFFD, or the
// C1 control of the same number as the WHATWG encoding standard decodes them.
enum class Indefinidos { reemplazo, c1 };

std::string de_windows1252(std::string_view bytes, Indefinidos indefinidos = Indefinidos::reemplazo);

}  // namespace zulk::comun
