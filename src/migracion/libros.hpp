// The books of one MasterCont year folder: chart (CPLAN), third parties (CPUPIL), voucher
// headers (CLIBRO1) and lines (CLIBRO2), read into the company read with their findings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "migracion/datos.hpp"
#include "migracion/error.hpp"

namespace zulk::migracion {

// MasterCont's TAREA → the journal's code and name ("VTA" → "MCV", "Ventas"); exact match.
std::optional<std::pair<std::string_view, std::string_view>> subdiario_mastercont(std::string_view tarea);

// Reads the year folder into `copia` and the third parties' roles into `roles`. Called once
// per year in ascending order, after the year's financial formats. On failure the year's
// partial additions stay in `copia`.
Intento<void> leer_mastercont(const std::filesystem::path& carpeta, std::int32_t ejercicio, CopiaMastercont& copia,
                              Roles& roles);

}  // namespace zulk::migracion
