// The local history of backup operations, `actividad-respaldos.json` in the application
// data folder: newest first, at most 100 entries.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comandos/lector.hpp"
#include "respaldos/error.hpp"

namespace zulk::respaldos {

inline constexpr std::string_view archivo_historial = "actividad-respaldos.json";

struct Evento {
  std::string fecha;
  std::string accion;
  std::string responsable;
  std::optional<std::string> ruta;
  bool correcto = false;
};
constexpr auto declaracion(comandos::Tipo<Evento>) {
  using comandos::requerido;
  return comandos::registro("Evento", requerido("fecha", &Evento::fecha), requerido("accion", &Evento::accion),
                            requerido("responsable", &Evento::responsable), comandos::opcional("ruta", &Evento::ruta),
                            requerido("correcto", &Evento::correcto));
}

// A missing file is an empty history; a file that does not read as one is an error.
Intento<std::vector<Evento>> leer_historial_respaldos(const std::filesystem::path& datos);

// Appends one entry. Never fails towards its caller: a failure is told on standard error.
void anotar_respaldo(const std::filesystem::path& datos, std::string_view accion, std::string_view responsable,
                     const std::optional<std::filesystem::path>& ruta, bool correcto);

}  // namespace zulk::respaldos
