// MasterCont's entry templates (CAUTO1 headers, CAUTO2 lines, CAUTO3 bases of the Data
// folder) converted into the program's templates, with the reason for each one left out.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "migracion/datos.hpp"
#include "migracion/dbf.hpp"

namespace zulk::migracion {

class EscritorJson;

inline constexpr std::uint64_t tamano_maximo_cauto = 16'777'216;  // 16 MiB

// What the preview shows of a template set; `huella` is the SHA-256 of the set's JSON text.
struct ResumenPlantillas {
  std::vector<std::string> compatibles;  // "MC-IGV18 · Compra con IGV"
  std::vector<std::string> omitidas;
  std::string huella;
};

// The logical columns of the template tables: exactly "T".
bool logico_plantilla(std::string_view texto);

// The templates of `ruc` (or of every company) in the Data folder, accepting only the given
// accounts and journals and refusing the codes in `existentes`. Never fails: unreadable
// tables leave one omitted text.
PlantillasMigracion leer_plantillas_mastercont(const std::filesystem::path& data, std::string_view ruc,
                                               const std::map<std::string, std::string>& cuentas,
                                               const std::map<std::string, std::string>& diarios,
                                               const std::set<std::string>& existentes);

// The live records of a CAUTO2 or CAUTO3 table by CODIGO as read, in file order.
std::unordered_map<std::string, std::vector<RegistroDbf>> agrupar_por_codigo(const TablaDbf& tabla);

// One CAUTO1 record with its lines and bases as a template object, or the refusal.
std::expected<Json, std::string> convertir_plantilla(const RegistroDbf& cabecera, std::span<const RegistroDbf> lineas,
                                                     std::span<const RegistroDbf> bases,
                                                     const std::map<std::string, std::string>& cuentas,
                                                     const std::map<std::string, std::string>& diarios);

ResumenPlantillas resumir_plantillas(const PlantillasMigracion& plantillas);
std::vector<std::string> etiquetas_plantillas(const std::vector<Json>& filas);

// {"filas":[...],"omitidas":[...]} and {"compatibles":[...],"omitidas":[...],"huella":"..."}.
void escribir_plantillas(EscritorJson& json, const PlantillasMigracion& plantillas);
void escribir_resumen_plantillas(EscritorJson& json, const ResumenPlantillas& resumen);

}  // namespace zulk::migracion
