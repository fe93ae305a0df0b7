// The definitive registers and constancias of a month: the check of their files against the
// name rule and their content, before the database archives them as a new version.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comandos/registros.hpp"

namespace zulk::sire {

inline constexpr std::size_t maximo_partes = 64;
inline constexpr std::size_t maximo_base64_partes = 33'554'688;  // 32 MiB of base64 and 256

// The register as read, or nothing for a valid constancia. `estricto` is set for uploads: their
// names always follow the rule and a ZIP's entries are checked against its name.
std::expected<std::optional<comandos::Propuesta>, std::string> leer_archivo_control(
    const comandos::Consulta& consulta, std::string_view ruc, const std::vector<comandos::Parte>& partes,
    bool estricto);

// A version id as the page sends it: an optional sign and decimal digits, nothing else.
std::optional<std::int64_t> numero_de_version(std::string_view texto);

}  // namespace zulk::sire
