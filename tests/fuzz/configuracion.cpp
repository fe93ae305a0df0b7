// libFuzzer target for the settings reader: arbitrary bytes as the text of config.toml.
// Whatever reads must write back to a text that reads the same.
//
// toml++ is compiled in header-only so the parser is instrumented. toml++ 3.3 reaches
// __builtin_unreachable on some non-ASCII input and trips the vptr check (its issues 190,
// 294, 295; the corpus keeps those inputs): those two checks stay off, and NDEBUG matches
// the release build, where its asserts are off too. Build, replay and long runs:
// scripts/fuzz replay | scripts/fuzz run configuracion 600
// fuentes: src/comandos/lector.cpp src/plataforma/uuid.cpp src/app/configuracion.cpp src/app/secretos.cpp src/comun/base64.cpp src/comun/utf8.cpp src/plataforma/proteccion.cpp src/plataforma/carpetas.cpp
// opciones: -DNDEBUG -fno-sanitize=unreachable,vptr -DTOML_HEADER_ONLY=1
// bibliotecas: -lfmt -lsodium
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/configuracion.hpp"

namespace {

// Stands in for the real protection: no key file, the same text every time.
std::expected<std::string, std::string> proteger(std::string_view) { return std::string("cHJvdGVnaWRv"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  const std::string_view texto(reinterpret_cast<const char*>(datos), largo);
  auto lectura = zulk::app::leer_configuracion(texto, proteger);
  if (!lectura) return 0;
  auto escrito = zulk::app::escribir_configuracion(lectura->config);
  if (!escrito) std::abort();  // the parser only gives valid UTF-8
  auto otra = zulk::app::leer_configuracion(*escrito, proteger);
  if (!otra || otra->reescribir || !(otra->config == lectura->config)) std::abort();
  return 0;
}
