// The backups section's commands: `panel_respaldos` (schedule, files, history, companies),
// `programar_respaldos` and `abrir_respaldos`.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "comandos/despacho.hpp"
#include "comandos/lector.hpp"
#include "respaldos/error.hpp"

namespace zulk::respaldos {

struct ArchivoRespaldo {
  std::string nombre;
  std::string ruta;
  std::uint64_t bytes = 0;
  std::string fecha;
};
constexpr auto declaracion(comandos::Tipo<ArchivoRespaldo>) {
  using comandos::requerido;
  return comandos::registro("ArchivoRespaldo", requerido("nombre", &ArchivoRespaldo::nombre),
                            requerido("ruta", &ArchivoRespaldo::ruta), requerido("bytes", &ArchivoRespaldo::bytes),
                            requerido("fecha", &ArchivoRespaldo::fecha));
}

// The *.zulk files of a folder that are not folders themselves.
Intento<std::vector<ArchivoRespaldo>> listar_respaldos_carpeta(const std::filesystem::path& carpeta);

comandos::Resultado panel_respaldos(comandos::Contexto& ctx);
comandos::Resultado programar_respaldos(comandos::Contexto& ctx);
comandos::Resultado abrir_respaldos(comandos::Contexto& ctx);

}  // namespace zulk::respaldos
