// The server's TLS certificate for the workstations: self-signed, made once per data folder,
// pinned by each workstation when it joins.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "db/proceso.hpp"

namespace zulk::db {

inline constexpr const char* archivo_certificado = "server.crt";
inline constexpr const char* archivo_clave_tls = "server.key";

struct CertificadoPem {
  std::string certificado;
  std::string clave;
};

// A new P-256 key and a certificate for it signed by itself, both as PEM.
std::expected<CertificadoPem, std::string> crear_certificado(std::string_view nombre);

// Writes server.key (0600) and server.crt into `datos` when either is missing, each through a
// temporary file and a rename, both belonging to the database account.
std::expected<void, std::string> asegurar_certificado(const std::filesystem::path& datos, const Cuenta& cuenta);

}  // namespace zulk::db
