// A fresh temporary folder per test, removed with its owner. Its name carries the process
// id, so that a later run can clear what a killed test left running there.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace zulk::pruebas {

struct CarpetaTemporal {
  std::filesystem::path ruta;
  explicit CarpetaTemporal(const std::string& prefijo = "zulk-prueba-") {
    std::string plantilla =
        (std::filesystem::temp_directory_path() / (prefijo + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp: " + plantilla);
    ruta = plantilla;
  }
  CarpetaTemporal(const CarpetaTemporal&) = delete;
  CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;
  ~CarpetaTemporal() {
    std::error_code ec;
    std::filesystem::remove_all(ruta, ec);
  }
};

}  // namespace zulk::pruebas
