// Data protection for the current user: what Windows' data-protection interface gives the
// program, built on a per-user random key and libsodium's secretbox.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zulk::plataforma {

enum class Direccion { proteger, desproteger };

// Name of the key file inside the key folder.
inline constexpr const char* archivo_clave = "proteccion.clave";

// Largest input either direction takes (the 32-bit length of the Windows interface).
inline constexpr std::uint64_t maximo_protegible = 4'294'967'295ull;

// Protects or unprotects `datos` with the key kept in `carpeta_clave`, creating the key on
// first use. Bytes protected under another key fail to unprotect.
std::expected<std::vector<unsigned char>, std::string> cifrado_windows(
    std::span<const unsigned char> datos, Direccion direccion, const std::filesystem::path& carpeta_clave);

// The same with this user's key, kept in the local data folder.
std::expected<std::vector<unsigned char>, std::string> cifrado_windows(std::span<const unsigned char> datos,
                                                                       Direccion direccion);

}  // namespace zulk::plataforma
