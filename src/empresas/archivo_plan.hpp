// The chart text file a company can be created from: tab-separated codes and descriptions.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zulk::empresas {

struct CuentaArchivo {
  std::string codigo;
  std::string descripcion;
};

// The accounts of the file in file order, or the message for the first fault found.
std::expected<std::vector<CuentaArchivo>, std::string> leer_archivo_plan(std::string_view texto);

}  // namespace zulk::empresas
