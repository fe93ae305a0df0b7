// What the migration reader tests share: a year or a whole copy written to a temporary
// folder and read back, and findings written as short texts to compare.
#pragma once

#include <string>

#include "comun/carpeta_temporal.hpp"
#include "comandos/registros.hpp"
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

// A small company with every part of a copy: one year, a sale, an unbalanced voucher, an
// opening inventory, a bank, a layout and two templates (one left out).
inline CopiaPrueba copia_pequena() {
  EjercicioPrueba a{
      .anio = 2024,
      .plan = {{.codigo = "1011", .nombre = "Caja", .tipo = "4", .hoja = "1", .inven = "1"},
               {.codigo = "1212", .nombre = "Facturas por cobrar", .tipo = "3", .hoja = "1", .inven = "1"},
               {.codigo = "4011", .nombre = "IGV", .tipo = "0", .hoja = "1", .inven = "2"},
               {.codigo = "7011", .nombre = "Ventas \"mercadería\"", .tipo = "6", .hoja = "2"}},
      .terceros = {{.codigo = "20600000002", .nombre = "Cliente Ñandú S.A."}},
      .cabeceras = {{.codigo = "V1", .tarea = "VTA", .asiento = "1", .mes = "3", .personal = "20600000002",
                     .glosa = "Venta de mercadería", .docfecha = "20240310", .docserie = "F001", .docnumero = "123"},
                    {.codigo = "V2", .tarea = "VTA", .asiento = "2", .mes = "3", .glosa = "", .docfecha = "20240320"},
                    {.codigo = "I1", .tarea = "INV", .asiento = "1", .mes = "1"}},
      .lineas = {{.codigo = "V1", .cuenta = "1212", .sol = "118.00"},
                 {.codigo = "V1", .cuenta = "7011", .sol = "100.00", .dh = "H"},
                 {.codigo = "V1", .cuenta = "4011", .sol = "18.00", .dh = "H"},
                 {.codigo = "V2", .cuenta = "1011", .sol = "50.00"},
                 {.codigo = "V2", .cuenta = "7011", .sol = "40.00", .dh = "H"},
                 {.codigo = "I1", .cuenta = "1011", .sol = "10.00", .cc = "ADM"},
                 {.codigo = "I1", .cuenta = "4011", .sol = "-10.00"}},
      .bancos = std::vector<BancoPrueba>{{.codigo = "1011", .nombre = "Caja chica", .money = "1"}},
      .formatos = {{"CGGPPN.DBF", {{"Ventas netas", "70"}}}}};
  PlantillaPrueba venta{.codigo = "vta18",
                        .nombre = "Venta con IGV",
                        .tarea = "VTA",
                        .lineas = {{.cuenta = "7011", .formula = "B1", .dh = "H"},
                                   {.cuenta = "4011", .formula = "RDR(B1*<<IGV>>/100,2)", .dh = "H"},
                                   {.cuenta = "1212", .formula = "L1+L2"}},
                        .bases = {{.base = "Valor de venta", .importe = "0.00"}}};
  PlantillaPrueba mala{.codigo = "MALA", .nombre = "Porcentaje", .lineas = {{.cuenta = "7011", .formula = "B1%"}}};
  return {.empresas = {{.ruc = "20100070970", .nombre = "Comercial Ñandú S.A.C.", .direccion = "Jr. Puno 123",
                        .ejercicios = {a}}},
          .plantillas = std::vector<PlantillaPrueba>{venta, mala}};
}

inline comandos::Pedido pedido_de(const CarpetasCopia& c, std::vector<std::int32_t> anios = {2024},
                                  std::string ruc = "20100070970") {
  return {comandos::Sistema::mastercont, {{"Data", c.data.string()}, {"Work~", c.work.string()}}, std::move(ruc),
          std::move(anios)};
}

}  // namespace zulk::pruebas
