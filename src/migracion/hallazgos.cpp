// Counting findings and keeping their first examples.
#include "migracion/hallazgos.hpp"

namespace zulk::migracion {

void anotar(Hallazgos& hallazgos, std::string_view mensaje, std::string ejemplo) {
  auto it = hallazgos.find(mensaje);
  if (it == hallazgos.end()) it = hallazgos.emplace(std::string(mensaje), Hallazgo{}).first;
  ++it->second.cantidad;
  if (it->second.ejemplos.size() < ejemplos_por_hallazgo) it->second.ejemplos.push_back(std::move(ejemplo));
}

}  // namespace zulk::migracion
