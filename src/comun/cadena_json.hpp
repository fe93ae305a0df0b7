// A text written as a JSON string: '"', '\' and the controls below U+0020 escaped (\b \t \n
// \f \r, else \u00xx), every other byte as it is (the text is UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace zulk::comun {

// Appends the quoted string to `salida`, in one pass over the text.
void anadir_cadena_json(std::string& salida, std::string_view texto);

}  // namespace zulk::comun
