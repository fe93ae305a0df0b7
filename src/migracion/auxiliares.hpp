// The auxiliary chart tables of a year folder (CBANCOS, CDESTINO, CPLAND) and the source
// sheet of every CPLAN account: the facts the chart classification decides on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "migracion/datos.hpp"
#include "migracion/dbf.hpp"

namespace zulk::migracion {

// Code → bank record of one year.
using Bancos = std::map<std::string, Banco>;

// The logical columns of these tables: exactly one of "1", "T" and "Y".
bool logico_auxiliar(std::string_view texto);

// The table, or none after the warning "Tabla auxiliar del plan ausente o incompatible".
std::optional<TablaDbf> abrir_tabla_auxiliar(const std::filesystem::path& carpeta, std::string_view tabla,
                                             std::string_view campos_esperados, std::int32_t ejercicio,
                                             Hallazgos& avisos);

// Empties `destinos_declarados_ultimo`, adds the year's pairs to the three pair collections
// and returns the year's bank records.
Bancos leer_tablas_auxiliares(const std::filesystem::path& carpeta, std::int32_t ejercicio, CopiaMastercont& copia);

// Records one accepted CPLAN record; a code seen in an earlier year keeps the newer values
// and is marked `varia` when any differ.
void registrar_cuenta_origen(std::map<std::string, FichaOrigen>& fichas, const std::string& codigo,
                             std::int32_t ejercicio, const RegistroDbf& registro, const Bancos& bancos);

}  // namespace zulk::migracion
