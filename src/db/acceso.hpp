// The access rules of pg_hba.conf that the program manages: the operators' reject block
// at the top and the workstations' rule at the end.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zulk::db {

inline constexpr std::string_view bloque_rechazo = "# zulk-inicio\nhost zulk +zulk_operadores all reject\n";
inline constexpr std::string_view marca_lan = "# zulk-lan-access";
// Workstations only over TLS; the plain form of earlier versions is replaced.
inline constexpr std::string_view regla_lan = "hostssl zulk +zulk_operadores samenet scram-sha-256";
inline constexpr std::string_view regla_lan_sin_tls = "host zulk +zulk_operadores samenet scram-sha-256";

// The file's text with the managed pieces in place; every other line kept.
std::string texto_pg_hba(std::string_view actual, bool bloquear_operadores);

// Rewrites pg_hba.conf of `datos` when its text changes, through a temporary file and a
// rename, keeping the file's owner and mode. Fails with the file-system error.
std::expected<void, std::string> ajustar_pg_hba(const std::filesystem::path& datos, bool bloquear_operadores);

}  // namespace zulk::db
