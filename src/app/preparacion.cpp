// Server preparation. This build does not start its database server yet, so a computer
// set up as the main one says so plainly instead of pretending to be ready.
#include "app/preparacion.hpp"

namespace zulk::app {

std::expected<EstadoArranque, std::string> preparar_servidor(const AppConfig& settings, const std::filesystem::path&,
                                                             plataforma::Aplicacion&, AppState&) {
  if (std::holds_alternative<ConfigCliente>(settings)) return EstadoArranque{true, std::nullopt};
  return std::unexpected(std::string(
      "Este equipo está configurado como servidor, pero esta versión de Zulk aún no puede iniciar su base de datos."));
}

}  // namespace zulk::app
