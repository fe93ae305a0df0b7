// An office with a company, an administrator and a backups folder for the backup tests, and
// a reader that opens a backup file table by table.
#pragma once

#include <fcntl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "comun/solo_lectura.hpp"
#include "registro/entorno_registro.hpp"
#include "respaldos/archivo.hpp"
#include "respaldos/contenido.hpp"

namespace zulk::pruebas {

inline constexpr const char* clave_respaldo = "clave de respaldo 2024";

// One table of a backup as stored.
struct TablaGuardada {
  std::string encabezado;
  std::string texto;               // all its COPY text
  std::vector<std::size_t> piezas;  // the size of each type-1 record
  std::uint64_t filas = 0;
};

struct Contenido {
  bool empresa = false;
  respaldos::Cabecera cabecera;
  std::vector<TablaGuardada> tablas;
  const TablaGuardada& tabla(std::string_view nombre) const {
    for (const auto& t : tablas)
      if (t.encabezado.starts_with(std::string(nombre) + "(")) return t;
    throw std::runtime_error("no table " + std::string(nombre));
  }
};

inline Contenido abrir_respaldo(const fs::path& ruta, std::string_view clave = clave_respaldo) {
  respaldos::EntradaArchivo entrada(plataforma::Descriptor(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC)));
  auto estado = respaldos::leer_cabecera_respaldo(entrada, clave);
  if (!estado) throw std::runtime_error(estado.error().texto);
  Contenido c;
  c.empresa = estado->empresa();
  for (;;) {
    auto r = respaldos::leer_registro_respaldo(*estado);
    if (!r) throw std::runtime_error(r.error().texto);
    switch (r->tipo) {
      case respaldos::tipo_cabecera: c.cabecera = respaldos::leer_cabecera(r->carga).value(); break;
      case respaldos::tipo_encabezado: c.tablas.push_back({r->carga, {}, {}, 0}); break;
      case respaldos::tipo_datos:
        c.tablas.back().texto += r->carga;
        c.tablas.back().piezas.push_back(r->carga.size());
        break;
      case respaldos::tipo_filas:
        for (const char b : r->carga) c.tablas.back().filas = (c.tablas.back().filas << 8) | static_cast<unsigned char>(b);
        break;
      case respaldos::tipo_fin: return c;
    }
  }
}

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
