// Login: the session pool of the user's own login role, built after the version check.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "app/estado.hpp"
#include "auth/canal_conflicto.hpp"
#include "comandos/lector.hpp"
#include "comandos/llamada.hpp"
#include "db/compatibilidad.hpp"
#include "db/conexion.hpp"
#include "db/pool.hpp"
#include "plataforma/aplicacion.hpp"

namespace zulk::auth {

// The reply of `login`.
struct Sesion {
  std::string version_servidor;
  std::string user_id;
  std::string nombre_completo;
  bool es_admin = false;
  std::string rol;
};
constexpr auto declaracion(comandos::Tipo<Sesion>) {
  using comandos::requerido;
  return comandos::registro("Sesion", requerido("version_servidor", &Sesion::version_servidor),
                            requerido("user_id", &Sesion::user_id),
                            requerido("nombre_completo", &Sesion::nombre_completo),
                            requerido("es_admin", &Sesion::es_admin), requerido("rol", &Sesion::rol));
}

inline constexpr std::string_view fallo_general =
    "No se pudo iniciar sesión. Verifica la conexión y tus credenciales. Las cuentas anteriores deben ingresar "
    "una vez en el servidor.";

struct PoolSesion {
  std::shared_ptr<db::Pool> pool;
  std::shared_ptr<app::CanalConflicto> canal;
};

// A pool for `conexion` whose hooks run the version check and write a conflict into
// `canal` (a new one when none is given). Opens no connection.
PoolSesion crear_pool_sesion(db::Parametros conexion, std::shared_ptr<app::CanalConflicto> canal = nullptr);

using FalloSesion = std::variant<std::string, db::Conflicto>;

// The whole login; on success the state holds the new pool and its conflict slot.
std::expected<Sesion, FalloSesion> iniciar_sesion(plataforma::Aplicacion& app, app::AppState& estado,
                                                  const std::string& usuario, const std::string& clave);

comandos::Resultado login(plataforma::Aplicacion& app, app::AppState& estado, const std::string& usuario,
                          const std::string& clave);

}  // namespace zulk::auth
