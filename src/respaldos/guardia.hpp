// The server-administrator guard of backups, restores, migration, office access and
// updates, and the small checks and message mapping every backup command shares.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/estado.hpp"
#include "plataforma/aplicacion.hpp"
#include "respaldos/error.hpp"

namespace zulk::respaldos {

struct AdminServidor {
  std::string usuario_id;
  std::string nombre_completo;
  // The database superuser's pool of the server process: the work operators may not do.
  std::shared_ptr<db::Pool> pool_servidor;
};

// The session must belong to an active administrator on the computer that holds the
// database. "Usa Zulk en el servidor.", "Inicia sesión" or "Se requiere un administrador
// activo en el servidor.".
std::expected<AdminServidor, std::string> exigir_admin_servidor(app::AppState& estado);

// The administrator's own password typed again, checked against the stored hash.
Intento<void> verificar_clave_admin(db::Pool& pool_servidor, std::string_view usuario_id, std::string_view clave);

// The application data folder, with its folder `Respaldos` made sure of.
std::expected<std::filesystem::path, std::string> carpeta_respaldos(const plataforma::Aplicacion& app);

// An absolute path to an existing regular file (links followed) named *.zulk in any case.
std::expected<void, std::string> exigir_archivo_respaldo(const std::filesystem::path& ruta);

// The one sentence a backup, restore or update command answers for an error.
std::string mensaje_de_respaldo(const ErrorRespaldo& error);

}  // namespace zulk::respaldos
