// Saving a report file the page built: its name from the request, the checks of name and
// content, and the write into the export folder or where the Save-As dialog says.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/dialogos.hpp"

namespace zulk::reportes {

// The file name carried in the header `x-reporte` as hex of its UTF-8 bytes (nullptr: no
// header); "Falta el nombre del archivo." when it is not that.
std::expected<std::string, std::string> nombre_de_cabecera(const std::string* cabecera);

// The canonical extension ("pdf", "xlsx", ...) of an acceptable name and content.
std::expected<std::string, std::string> validar_nombre_reporte(std::string_view nombre, std::string_view bytes);

// Writes through an exclusive temporary file in the path's folder, flushed, then renamed:
// without `reemplazar` the final name is created only when nobody holds it.
std::expected<void, std::string> escribir_reporte(const std::filesystem::path& ruta, std::string_view extension,
                                                  std::string_view bytes, bool reemplazar);

// Into the stored export folder when the name is free there, else through the dialog.
// None: the user cancelled.
std::expected<std::optional<std::filesystem::path>, std::string> guardar_archivo_reporte(
    const std::filesystem::path& preferencia, const std::string& nombre, const std::string& extension,
    std::string_view bytes, plataforma::Dialogos& dialogos);

}  // namespace zulk::reportes
