// Writes a MasterCont copy of realistic size: a chart of 1- to 6-digit accounts, third
// parties, and N vouchers a year (sales of three lines, purchases of five with their
// destination pair), K of them unbalanced; the tables are streamed, never held.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "comun/copia_mastercont.hpp"
#include "comun/tabla_dbf.hpp"

namespace zulk::bench {

struct OpcionesCopia {
  std::filesystem::path carpeta;
  std::string ruc = "20100070970";
  std::vector<int> ejercicios = {2024};
  std::uint64_t asientos = 1000;    // vouchers a year
  std::uint64_t descuadres = 0;     // of them unbalanced, a year
  bool mayusculas = false;          // every file name upper-cased
  bool balance = false;             // a balance-sheet format (CBALANCE) for each year
};

// Codes 1 to 9, their ten 2-digit children, three 3-digit, three 4-digit, and deeper codes
// under the first ones: about 2,000 accounts, the ones the vouchers use among them.
inline std::vector<pruebas::CuentaPrueba> plan_generado() {
  std::vector<pruebas::CuentaPrueba> plan;
  const auto cuenta = [&](const std::string& c) {
    const char clase = c[0];
    pruebas::CuentaPrueba p{.codigo = c, .nombre = "Cuenta " + c};
    if (clase <= '5') {  // balance accounts: cash, analysis (12, 42) or other; assets or liabilities
      p.tipo = c.starts_with("10") ? "4" : c.starts_with("12") || c.starts_with("42") ? "3" : "0";
      p.hoja = "1";
      p.inven = clase == '4' || clase == '5' ? "2" : "1";
    } else if (clase == '6') {  // expenses by nature
      p.tipo = "1";
      p.hoja = "3";
    } else if (clase == '7' && !c.starts_with("79")) {  // income
      p.tipo = "6";
      p.hoja = "2";
    } else {  // destinations: 79 and class 9
      p.tipo = "2";
      p.hoja = "3";
    }
    plan.push_back(std::move(p));
  };
  for (int d = 1; d <= 9; ++d) {
    cuenta(std::to_string(d));
    for (int e = 0; e <= 9; ++e) {
      const std::string c2 = fmt::format("{}{}", d, e);
      cuenta(c2);
      for (int f = 1; f <= 3; ++f) {
        const std::string c3 = c2 + std::to_string(f);
        cuenta(c3);
        for (int g = 1; g <= 3; ++g) {
          const std::string c4 = c3 + std::to_string(g);
          cuenta(c4);
          if (g == 1 && f == 1) {
            cuenta(c4 + "1");
            cuenta(c4 + "2");
            cuenta(c4 + "11");
          }
        }
      }
    }
  }
  return plan;
}

inline pruebas::CarpetasCopia generar_copia(const OpcionesCopia& o) {
  using namespace pruebas;
  const auto n = o.mayusculas ? NombresArchivo::mayusculas : NombresArchivo::originales;
  const CarpetasCopia c{o.carpeta / "Data", o.carpeta / "Work~"};
  std::filesystem::create_directories(c.data);
  auto libros = tabla(disenos::cbooks);
  libros.fila({o.ruc, "Empresa generada S.A.C.", "Av. Javier Prado 1000"});
  libros.escribir(c.data / nombre_archivo("cBooks.DBF", n));
  escribir_plantillas(c.data,
                      {{.codigo = "VTA18", .nombre = "Venta con IGV", .tarea = "VTA",
                        .lineas = {{.cuenta = "7011", .formula = "B1", .dh = "H"},
                                   {.cuenta = "4011", .formula = "RDR(B1*<<IGV>>/100,2)", .dh = "H"},
                                   {.cuenta = "1212", .formula = "L1+L2"}},
                        .bases = {{.base = "Valor de venta"}}},
                       {.codigo = "COM18", .nombre = "Compra con IGV", .tarea = "COM",
                        .lineas = {{.cuenta = "6011", .formula = "B1"},
                                   {.cuenta = "4011", .formula = "PRC(B1,18)"},
                                   {.cuenta = "4212", .formula = "L1+L2", .dh = "H"},
                                   {.cuenta = "9411", .formula = "B1"},
                                   {.cuenta = "7911", .formula = "B1", .dh = "H"}},
                        .bases = {{.base = "Valor de compra"}}}},
                      n);
  const auto plan = plan_generado();
  constexpr int terceros = 2000;
  const auto tercero = [](std::uint64_t i) { return fmt::format("20{:09d}", 100000000 + i % terceros); };
  // Texts in Windows-1252, as the source writes them ("\xED" is í).
  const std::string glosa_venta = "Venta de mercader\xED" "a", glosa_compra = "Compra de mercader\xED" "a";
  for (const int anio : o.ejercicios) {
    const auto carpeta = c.work / o.ruc / std::to_string(anio);
    std::filesystem::create_directories(carpeta);
    tabla_cplan(plan).escribir(carpeta / nombre_archivo("CPLAN.DBF", n));
    if (o.balance)
      tabla_formato({{"Activo corriente", "10, 12"}, {"Activo no corriente", "33"}, {"Pasivo corriente", "40, 42"},
                     {"Pasivo no corriente", "45"}, {"Patrimonio", "50"}})
          .escribir(carpeta / nombre_archivo("CBALANCE.DBF", n));
    auto cpupil = tabla(disenos::cpupil);
    for (int i = 0; i < terceros; ++i) cpupil.fila({tercero(i), fmt::format("Tercero {} S.A.", i), "06", "Lima"});
    cpupil.escribir(carpeta / nombre_archivo("CPUPIL.DBF", n));
    EscritorDbf cabeceras(carpeta / nombre_archivo("CLIBRO1.DBF", n), disenos::clibro1);
    EscritorDbf lineas(carpeta / nombre_archivo("CLIBRO2.DBF", n), disenos::clibro2);
    for (std::uint64_t i = 0; i < o.asientos; ++i) {
      const bool venta = i % 2 == 0;
      const std::string codigo = fmt::format("{:010d}", i + 1);
      const unsigned mes = 1 + i % 12;
      const std::int64_t base = 10000 + static_cast<std::int64_t>(i * 7919 % 5000000);  // cents
      const std::int64_t igv = base * 18 / 100;
      const std::int64_t descuadre = i < o.descuadres ? 1 : 0;
      const auto importe = [](std::int64_t c) { return fmt::format("{}.{:02}", c / 100, c % 100); };
      cabeceras.fila(valores_cabecera({.codigo = codigo, .tarea = venta ? "VTA" : "COM", .asiento = std::to_string(i + 1),
                                       .mes = std::to_string(mes), .personal = tercero(i),
                                       .glosa = venta ? glosa_venta : glosa_compra,
                                       .docfecha = fmt::format("{}{:02}{:02}", anio, mes, 1 + i % 28),
                                       .doctipo = "01", .docserie = "F001", .docnumero = std::to_string(i + 1)}));
      const auto linea = [&](const char* cuenta, std::int64_t c, bool haber) {
        lineas.fila(valores_linea({.codigo = codigo, .cuenta = cuenta, .sol = importe(c), .dh = haber ? "H" : ""}));
      };
      if (venta) {
        linea("1212", base + igv + descuadre, false);
        linea("7011", base, true);
        linea("4011", igv, true);
      } else {
        linea("6011", base, false);
        linea("4011", igv, false);
        linea("4212", base + igv + descuadre, true);
        linea("9411", base, false);
        linea("7911", base, true);
      }
    }
  }
  return c;
}

}  // namespace zulk::bench
