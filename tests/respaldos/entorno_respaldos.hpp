// An office with a company, an administrator and a backups folder for the backup tests.
#pragma once

#include <fcntl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "comun/contenido_respaldo.hpp"
#include "comun/solo_lectura.hpp"
#include "registro/entorno_registro.hpp"
#include "respaldos/contenido.hpp"

namespace zulk::pruebas {

// The entries of a folder, by name.
inline std::vector<std::string> entradas(const fs::path& carpeta) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(carpeta)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

class PruebaRespaldo : public PruebaRegistro {
 protected:
  void SetUp() override {
    PruebaRegistro::SetUp();
    destino = admin().carpeta() / "destino";
    fs::create_directories(destino);
  }

  Json compra(const std::string& importe = "100.00") {
    return solicitud(nuevo_id(), "2024-03-15", claves["01"], {linea("6011", importe, "0.00"), linea("4212", "0.00", importe)});
  }

  Contestacion crear(Json ruc = nullptr, Equipo* e = nullptr) {
    return (e ? *e : admin()).llamar("crear_respaldo", {{"carpeta", destino.string()}, {"clave", clave_respaldo}, {"ruc", ruc}});
  }
  fs::path crear_ok(Json ruc = nullptr) {
    auto r = crear(std::move(ruc));
    EXPECT_TRUE(r.ok) << r.valor;
    return Json::parse(r.valor).get<std::string>();
  }

  fs::path destino;
};

}  // namespace zulk::pruebas
