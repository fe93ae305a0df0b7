// libFuzzer target for the migration's amount parser: what it accepts is written back and
// read again to the same cents, within twelve digits and two decimals.
// scripts/fuzz replay | scripts/fuzz run leer_importe 600
// fuentes: src/migracion/importes.cpp
// bibliotecas: -lfmt
#include <cstdint>
#include <string_view>

#include "migracion/importes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  const std::string_view texto(reinterpret_cast<const char*>(datos), largo);
  const auto centimos = zulk::migracion::leer_importe(texto);
  if (!centimos) return 0;
  if (*centimos < 0 || *centimos > 99'999'999'999'999) __builtin_trap();
  const auto otra_vez = zulk::migracion::leer_importe(zulk::migracion::texto_importe(*centimos));
  if (!otra_vez || *otra_vez != *centimos) __builtin_trap();
  return 0;
}
