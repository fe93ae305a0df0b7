// UTF-8 checks shared by every reader of outside text.
#pragma once

#include <string_view>

namespace zulk::comun {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool es_utf8(std::string_view texto);

}  // namespace zulk::comun
