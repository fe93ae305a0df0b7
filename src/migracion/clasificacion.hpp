// The proposed account sheet of every account of a MasterCont chart: its class, statement
// lines, analysis type and destination pair, decided from the source facts and from how the
// migrated vouchers and templates use the account, with a review object under `mastercont`.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "migracion/datos.hpp"

namespace zulk::migracion {

class EscritorJson;

// The chart summary of a preview. `huella`, `conservadas`, `ausentes` and `avisos` are the
// caller's to fill.
struct ResumenPlan {
  std::string huella;
  std::uint64_t cuentas = 0;
  std::uint64_t conservadas = 0;
  std::uint64_t ausentes = 0;
  std::map<std::string, std::uint64_t> tipos;
  std::vector<std::string> reglas;
  std::uint64_t informativas = 0;
  std::map<std::string, std::string> revision;
  std::vector<std::string> avisos;
};

// Account code → proposed sheet, one for every source account, from the converted data set
// (its accepted vouchers, third parties and templates). Fails only on an amount.
std::expected<std::map<std::string, Json>, std::string> clasificar_plan(const DatosMigracion& datos);

ResumenPlan resumir_plan(const std::map<std::string, Json>& hojas);
void escribir_resumen_plan(EscritorJson& json, const ResumenPlan& resumen);

// The options sorted by `evidencia.asientos`, most first; stable.
void ordenar_por_evidencia(std::vector<Json>& opciones);

// A stored sheet whose single pending destination proposal can be adopted, adopted; none
// otherwise. `destinos` are the codes some destination rule of the company already uses.
std::optional<Json> destino_unico(const std::string& codigo, const std::map<std::string, Json>& hojas,
                                  const std::set<std::string>& destinos, const std::optional<Json>& propuesta);
bool apta_como_destino(const Json& hoja);
bool sin_regla_destino(const Json& hoja);

// The string elements of a JSON array; others, and anything that is not an array, skipped.
std::vector<std::string> textos_json(const Json& lista);

}  // namespace zulk::migracion
