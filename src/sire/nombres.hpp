// The name rule of the registers and constancias that SIRE generates, and the check of a
// register query before anything is downloaded.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "comandos/registros.hpp"

namespace zulk::sire {

using comandos::Consulta;

std::expected<void, std::string> nombre_registro_sire(const Consulta& consulta, std::string_view ruc);

// The movement indicator of a valid name: true when the register has rows.
std::expected<bool, std::string> revisar_nombre_sire(const Consulta& consulta, std::string_view ruc,
                                                     std::string_view nombre);

}  // namespace zulk::sire
