// A MasterCont copy's two folders: the catalogue "Data" (cBooks.DBF and the entry templates)
// and the working folder "Work~" (one folder per RUC, one per year inside it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "migracion/error.hpp"

namespace zulk::migracion {

struct EmpresaOrigen {
  std::string ruc;        // the folder's name in "Work~"
  std::string nombre;     // cBooks' NOMBRE; empty when the RUC is not in the catalogue
  std::string direccion;  // cBooks' DIRECCION
  std::vector<std::int32_t> ejercicios;  // ascending
};

// The folder fits its role ("Data" or "Work~"), or the sentence that says why not.
Intento<void> comprobar_carpeta(std::string_view clave, const std::filesystem::path& carpeta);

// The companies of the copy with their years, in the order of their folders.
Intento<std::vector<EmpresaOrigen>> explorar_mastercont(const std::map<std::string, std::string>& carpetas);

// Names of the folder's subfolders, links skipped, in byte order; bytes that are not UTF-8
// become U+FFFD.
Intento<std::vector<std::string>> listar_subcarpetas(const std::filesystem::path& carpeta);

// The first name from `desde` that is eleven ASCII digits, or `hasta`.
std::vector<std::string>::const_iterator primer_ruc_valido(std::vector<std::string>::const_iterator desde,
                                                           std::vector<std::string>::const_iterator hasta);

// Names of four ASCII digits read as years of at least 1900, in their order.
std::vector<std::int32_t> ejercicios_de_carpetas(const std::vector<std::string>& nombres);

}  // namespace zulk::migracion
