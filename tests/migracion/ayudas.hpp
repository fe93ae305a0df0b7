// What the migration reader tests share: a year or a whole copy written to a temporary
// folder and read back, and findings written as short texts to compare.
#pragma once

#include <string>

#include "comun/carpeta_temporal.hpp"
#include "comun/copia_mastercont.hpp"
#include "migracion/datos.hpp"
#include "migracion/error.hpp"
#include "migracion/libros.hpp"

namespace zulk::pruebas {

// "3: a | b" for the finding, "-" when there is none.
inline std::string hallazgo(const migracion::Hallazgos& h, const std::string& mensaje) {
  const auto it = h.find(mensaje);
  if (it == h.end()) return "-";
  std::string t = std::to_string(it->second.cantidad) + ":";
  for (std::size_t i = 0; i < it->second.ejemplos.size(); ++i) t += (i ? " | " : " ") + it->second.ejemplos[i];
  return t;
}

// A chart, a third party and nothing else; each test adds its vouchers.
inline EjercicioPrueba anio_base(int anio = 2024) {
  return {.anio = anio,
          .plan = {{.codigo = "1011", .nombre = "Caja"},
                   {.codigo = "4212", .nombre = "Proveedores"},
                   {.codigo = "6011", .nombre = "Mercaderías"},
                   {.codigo = "7011", .nombre = "Ventas"}},
          .terceros = {{.codigo = "20100070970", .nombre = "Proveedor S.A."}}};
}

struct LecturaAnio {
  migracion::Intento<void> resultado;
  migracion::CopiaMastercont copia;
  migracion::Roles roles;

  std::string error() const { return resultado ? "ok" : migracion::mensaje_de_migracion(resultado.error()); }
};

// The years read one after the other into one company read, as the copy reader does.
inline LecturaAnio leer_anios(const std::vector<EjercicioPrueba>& anios) {
  CarpetaTemporal c;
  LecturaAnio l{{}, {}, {}};
  for (const auto& a : anios) {
    const auto carpeta = c.ruta / std::to_string(a.anio);
    escribir_ejercicio(carpeta, a, NombresArchivo::originales);
    l.resultado = migracion::leer_mastercont(carpeta, a.anio, l.copia, l.roles);
    if (!l.resultado) break;
  }
  return l;
}

}  // namespace zulk::pruebas
