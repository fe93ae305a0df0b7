// libFuzzer target for the one strict base64 decoder: what it accepts encodes back to the very
// same text, so no two texts decode to the same bytes.
// scripts/fuzz replay | scripts/fuzz run base64 600
// fuentes: src/comun/base64.cpp
// bibliotecas: -lsodium -lfmt
#include <cstdint>
#include <string_view>

#include "comun/base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  const std::string_view texto(reinterpret_cast<const char*>(datos), largo);
  const auto bytes = zulk::comun::de_base64(texto);
  if (!bytes) return 0;
  if (zulk::comun::a_base64(*bytes) != texto) __builtin_trap();
  return 0;
}
