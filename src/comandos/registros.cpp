// Register codes and the diagnostic text of the shared records.
#include "comandos/registros.hpp"

#include <fmt/format.h>

namespace zulk::comandos {

std::string_view codigo_registro(Libro libro) { return libro == Libro::RCE ? "080000" : "140000"; }
std::string_view nombre_libro(Libro libro) { return libro == Libro::RCE ? "RCE" : "RVIE"; }

std::string diagnostico(const Conflicto& conflicto) {
  static constexpr std::string_view acciones[] = {"ActualizarPuesto", "ActualizarServidor", "Revisar"};
  using lectura::entre_comillas;
  return fmt::format("Conflicto {{ equipo: {}, servidor: {}, accion: {} }}",
                     entre_comillas(conflicto.equipo),
                     conflicto.servidor ? "Some(" + entre_comillas(*conflicto.servidor) + ")" : "None",
                     acciones[static_cast<std::size_t>(conflicto.accion)]);
}

}  // namespace zulk::comandos
