// libFuzzer target for the intake of one dropped ZIP: whatever the archive declares, nothing
// past the intake's bounds is taken and every name kept is a plain file name.
// scripts/fuzz replay | scripts/fuzz run ampliar_zip 600
// fuentes: src/sustentos/adjuntos.cpp src/comun/base64.cpp src/comun/utf8.cpp
// bibliotecas: -lzip -lfmt -lsodium
#include <cstdint>
#include <string>

#include "comun/base64.hpp"
#include "sustentos/adjuntos.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  using namespace zulk::sustentos;
  const std::string bytes(reinterpret_cast<const char*>(datos), largo);
  auto r = ampliar_adjuntos({{"lote.zip", zulk::comun::a_base64(bytes)}});
  if (!r) return 0;
  std::uint64_t total = 0;
  if (r->empty() || r->size() > max_archivos) __builtin_trap();
  for (const auto& a : *r) {
    total += a.contenido.size();
    if (a.contenido.empty() || a.contenido.size() > max_adjunto) __builtin_trap();
    if (a.nombre.empty() || a.nombre.size() > max_nombre || a.nombre.find_first_of("/\\") != std::string::npos) __builtin_trap();
  }
  if (total > max_total) __builtin_trap();
  return 0;
}
