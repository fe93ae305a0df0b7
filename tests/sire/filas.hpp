// Rows of SIRE proposal files for the tests: one purchase and one sales row of company
// 20100070970 that pass every check, with the fields a test changes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zulk::pruebas {

inline std::string unir(std::vector<std::string> campos) {
  std::string r;
  for (std::size_t i = 0; i < campos.size(); ++i) r += (i ? "|" : "") + campos[i];
  return r;
}

// A purchase row that passes every check, with some fields changed.
inline std::string compra(const std::map<int, std::string>& cambios = {}, const std::string& mes = "202403") {
  std::vector<std::string> c = {"20100070970", "EMPRESA", mes, "CAR001", "15/03/2024", "", "01", "F001", "", "123", "", "6",
                                "20555555551", "PROVEEDOR SAC", "100.00", "18.00", "", "", "", "", "", "", "", "",
                                "118.00", "PEN", "1.000", ""};
  for (const auto& [i, v] : cambios) c[static_cast<std::size_t>(i)] = v;
  return unir(c);
}

inline std::string venta(const std::map<int, std::string>& cambios = {}, const std::string& mes = "202403") {
  std::vector<std::string> c = {"20100070970", "EMPRESA", mes, "CAR9", "2024-03-02", "", "01", "F001", "1", "", "6", "20555555551",
                                "CLIENTE SAC", "", "100.00", "", "18.00", "", "", "", "", "", "", "", "", "118.00",
                                "PEN", "1.000", ""};
  for (const auto& [i, v] : cambios) c[static_cast<std::size_t>(i)] = v;
  return unir(c);
}

}  // namespace zulk::pruebas
