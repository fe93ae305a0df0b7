// The permit, the session lock and the guard, in the order every backup command takes them.
#include "respaldos/operacion.hpp"

namespace zulk::respaldos {

std::expected<Operacion, std::string> iniciar_operacion(app::AppState& estado, bool con_sesion) {
  auto permiso = estado.permiso_operacion.intentar();
  if (!permiso) return std::unexpected(std::string("Ya hay una operación de respaldo en curso. Espera a que termine."));
  std::optional<std::unique_lock<std::mutex>> sesion;
  if (con_sesion) sesion = estado.cerrojo_sesion.tomar();
  auto admin = exigir_admin_servidor(estado);
  if (!admin) return std::unexpected(admin.error());
  return Operacion{std::move(*permiso), std::move(sesion), std::move(*admin)};
}

}  // namespace zulk::respaldos
