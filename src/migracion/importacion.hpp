// The confirmed import of a MasterCont company: the copy read again, compared with the
// preview the administrator saw, and loaded as a new company in one transaction.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "app/estado.hpp"
#include "comandos/avance.hpp"
#include "comandos/registros.hpp"
#include "migracion/analisis.hpp"

namespace zulk::migracion {

// Vouchers per statement of the load.
inline constexpr std::size_t asientos_por_tramo = 300;

struct Confirmacion {
  comandos::Pedido pedido;
  std::string huella;        // the preview's
  std::string confirmacion;  // the RUC as typed again
  comandos::Modalidad modalidad;
};

// The preview of what was loaded, or the user's sentence; on failure nothing of the company
// remains. A database error is told by one fixed sentence; the server's own text goes to
// standard error with the step it broke.
std::expected<VistaPreviaMigracion, std::string> guardar_migracion(app::AppState& estado,
                                                                   const std::optional<comandos::Canal>& avance,
                                                                   const Confirmacion& pedido);

}  // namespace zulk::migracion
