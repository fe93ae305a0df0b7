// The fake update server wired into the test channel's settings, an installer that writes
// its arguments to a file, and the readers of what an update left behind.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "comun/carpeta_temporal.hpp"
#include "fakes/actualizaciones.hpp"

namespace zulk::pruebas {

namespace fs = std::filesystem;

// A shell script: its arguments, one a line, into `salida`.
inline std::string instalador_de_prueba(const fs::path& salida) {
  return "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + salida.string() + ".tmp' && mv '" + salida.string() + ".tmp' '" +
         salida.string() + "'\n";
}

// The arguments the installer wrote, once it has run; none within the limit.
inline std::optional<std::vector<std::string>> argumentos_recibidos(const fs::path& salida,
                                                                    std::chrono::seconds limite = std::chrono::seconds(10)) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (!fs::exists(salida)) {
    if (std::chrono::steady_clock::now() > fin) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<std::string> r;
  std::ifstream f(salida);
  for (std::string l; std::getline(f, l);) r.push_back(l);
  return r;
}

// The temporary installers left in a download folder.
inline std::vector<std::string> instaladores_en(const fs::path& carpeta) {
  std::vector<std::string> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(carpeta, ec)) r.push_back(e.path().filename().string());
  return r;
}

// The fake and the environment of the test channel, for as long as the test runs.
class CanalDePrueba {
 public:
  explicit CanalDePrueba(const std::string& version = "0.2.10")
      : salida(carpeta.ruta / "argumentos"), fake(version, instalador_de_prueba(salida)) {
    setenv("ZULK_PRUEBA_CANAL", fake.base().c_str(), 1);
    setenv("ZULK_PRUEBA_CLAVE", fake.clave().c_str(), 1);
    setenv("ZULK_PRUEBA_CA", fake.ca().c_str(), 1);
    unsetenv("ZULK_PRUEBA_LECTURA");
  }
  ~CanalDePrueba() {
    for (const char* v : {"ZULK_PRUEBA_CANAL", "ZULK_PRUEBA_CLAVE", "ZULK_PRUEBA_CA", "ZULK_PRUEBA_LECTURA"}) unsetenv(v);
  }

  CarpetaTemporal carpeta{"zulk-prueba-canal-"};
  fs::path salida;
  FakeActualizaciones fake;
};

// The stages of the progress lines of a call, in order.
inline std::vector<std::string> etapas(const std::vector<std::string>& avances) {
  std::vector<std::string> r;
  for (const auto& a : avances) {
    const auto j = nlohmann::json::parse(a);
    const std::string etapa = j["etapa"].get<std::string>();
    if (r.empty() || r.back() != etapa) r.push_back(etapa);
  }
  return r;
}

}  // namespace zulk::pruebas
