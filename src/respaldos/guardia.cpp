// The server-administrator guard, the administrator's password check, the backups folder,
// the chosen file's check and the mapping of backup errors to the user's sentence.
#include "respaldos/guardia.hpp"

#include <cctype>

#include "auth/credenciales.hpp"
#include "comandos/sesion.hpp"
#include "comun/archivos.hpp"
#include "db/pool.hpp"
#include "plataforma/carpetas.hpp"

namespace zulk::respaldos {

namespace fs = std::filesystem;

std::expected<AdminServidor, std::string> exigir_admin_servidor(app::AppState& estado) {
  auto servidor = estado.pool_servidor.copiar();
  if (!servidor) return std::unexpected(std::string("Usa Zulk en el servidor."));
  auto sesion = comandos::pool_de_sesion(estado);
  if (!sesion) return std::unexpected(sesion.error());
  // Identified through the session's own role; why the query failed is never told.
  const auto no_admin = std::unexpected(std::string("Se requiere un administrador activo en el servidor."));
  auto c = (*sesion)->tomar();
  if (!c) return no_admin;
  auto r = (*c)->ejecutar("SELECT user_id,nombre_completo FROM public.perfil_actual() WHERE es_admin");
  if (!r || r->filas() == 0 || r->nulo(0, 0) || r->nulo(0, 1)) return no_admin;
  return AdminServidor{std::string(r->texto(0, 0)), std::string(r->texto(0, 1)), std::move(servidor)};
}

Intento<void> verificar_clave_admin(db::Pool& pool_servidor, std::string_view usuario_id, std::string_view clave) {
  auto c = pool_servidor.tomar();
  if (!c) return falla_bd(c.error());
  auto r = (*c)->ejecutar("SELECT password_hash FROM public.usuarios_sistema WHERE id::text=$1 AND activo AND es_admin",
                          usuario_id);
  if (!r) return falla_bd(r.error());
  if (r->filas() != 1) return falla_bd(db::ErrorBd::cliente("no rows returned by a query that expected to return one"));
  const auto phc = auth::leer_phc(r->texto(0, 0));
  if (!phc || !auth::verificar_clave_app(*phc, clave))
    return falla("La contraseña de tu cuenta de administrador es incorrecta.");
  return {};
}

std::expected<fs::path, std::string> carpeta_respaldos(const plataforma::Aplicacion& app) {
  auto datos = app.carpeta_datos();
  if (!datos || datos->empty()) return std::unexpected(std::string("No se encontró la carpeta de Zulk."));
  if (!plataforma::crear_carpeta(*datos / "Respaldos"))
    return std::unexpected(std::string("No se pudo preparar la carpeta de respaldos."));
  return *datos;
}

std::expected<void, std::string> exigir_archivo_respaldo(const fs::path& ruta) {
  const auto rechazo = std::unexpected(std::string("Elige un archivo .zulk disponible en este equipo."));
  if (!ruta.is_absolute() || !ruta.has_filename()) return rechazo;
  // A name that begins with its only dot has no extension.
  const std::string extension = ruta.filename().extension().string();
  if (extension.size() != 5) return rechazo;
  for (std::size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(extension[i + 1])) != "zulk"[i]) return rechazo;
  if (!comun::abrir_archivo_regular(ruta)) return rechazo;
  return {};
}

std::string mensaje_de_respaldo(const ErrorRespaldo& error) {
  switch (error.clase) {
    case ErrorRespaldo::Clase::base_datos:
      return "PostgreSQL no pudo completar la operación. Revisa la compatibilidad del respaldo y el espacio disponible.";
    case ErrorRespaldo::Clase::archivo:
      return "No se pudo leer o escribir el archivo. Revisa la carpeta, los permisos y el espacio disponible.";
    case ErrorRespaldo::Clase::mensaje:
      break;
  }
  return error.texto;
}

}  // namespace zulk::respaldos
