// Secrets stored on disk in protected form: sealed for the current user and written as base64.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zulk::app {

// What callers answer when a stored key cannot be read back under the current account.
inline constexpr std::string_view clave_no_recuperable =
    "No se pudo recuperar la clave en esta cuenta de Windows. Usa la contraseña que guardaste por separado.";

// The protected form: the sealed UTF-8 bytes in standard base64 with "=" padding.
std::expected<std::string, std::string> proteger_secreto(std::string_view texto);
std::expected<std::string, std::string> recuperar_secreto(std::string_view protegido);

// The same with the key kept in `carpeta_clave` instead of this user's.
std::expected<std::string, std::string> proteger_secreto(std::string_view texto,
                                                         const std::filesystem::path& carpeta_clave);
std::expected<std::string, std::string> recuperar_secreto(std::string_view protegido,
                                                          const std::filesystem::path& carpeta_clave);

}  // namespace zulk::app
