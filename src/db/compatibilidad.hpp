// The version handshake between this program and a database server: the program's side.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "db/conexion.hpp"
#include "db/error.hpp"
#include "db/pool.hpp"

namespace zulk::db {

inline constexpr std::string_view version_programa = ZULK_VERSION;
inline constexpr std::int32_t protocolo_programa = 1;
inline constexpr std::string_view version_minima = "0.2.2";
inline constexpr std::string_view sqlstate_version = "ZK001";
inline constexpr std::string_view texto_conflicto = "Versión de Zulk incompatible con el servidor";
inline constexpr std::string_view servidor_incompatible = "Servidor incompatible";

// "Zulk/1/0.2.3": the application name of every connection, read by the login trigger.
std::string nombre_aplicacion();

enum class Accion { actualizar_puesto, actualizar_servidor, revisar };

struct Conflicto {
  std::string equipo{version_programa};
  std::optional<std::string> servidor;
  Accion accion = Accion::revisar;

  // {"equipo", "servidor", "accion"} in that order.
  nlohmann::ordered_json a_json() const;
  bool operator==(const Conflicto&) const = default;
};

std::string_view nombre_accion(Accion accion);

// Nothing when a server of this version and protocol fits this program.
std::optional<Conflicto> comparar_servidor(std::string_view version, std::int32_t protocolo);

// The conflict a ZK001 refusal of the login trigger describes; nothing for other errors.
std::optional<Conflicto> conflicto_de_version(const ErrorBd& error);

// Asks the server for its version and protocol. A conflict is handed to `publicar` and
// the check fails with "Servidor incompatible"; other errors fail as they are.
std::expected<void, ErrorBd> comprobar_compatibilidad(Conexion& conexion,
                                                      const std::function<void(const Conflicto&)>& publicar);

// The check as a pool hook, for both al_conectar and antes_de_usar.
Gancho gancho_compatibilidad(std::function<void(const Conflicto&)> publicar);

// A failure that is a message or a conflict, as the page receives it.
nlohmann::ordered_json error_de_conflicto(const std::variant<std::string, Conflicto>& fallo);

}  // namespace zulk::db
