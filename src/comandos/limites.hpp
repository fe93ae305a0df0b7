// How large a call's body may be, by command: generous for those that carry whole files.
#pragma once

#include <cstdint>
#include <string_view>

namespace zulk::comandos {

inline std::uint64_t limite_de_cuerpo(std::string_view comando) {
  constexpr std::uint64_t comun = 64ull << 20;
  constexpr std::uint64_t con_archivos = 1ull << 30;
  static constexpr std::string_view nombres[] = {"guardar_reporte",      "importar_sustentos", "archivar_sire",
                                                 "crear_empresa",        "importar_pdf_cambios",
                                                 "importar_cambios",     "guardar_documento"};
  for (auto n : nombres)
    if (n == comando) return con_archivos;
  return comun;
}

}  // namespace zulk::comandos
