// The books of several months of one year in one statement: journal and trial balance, the
// ledger of one account, or the trial balance alone, one entry per month; and the purchase and
// sales registers of several months.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "comandos/despacho.hpp"
#include "db/conexion.hpp"

namespace zulk::registro {

inline constexpr const char* meses_invalidos = "Selecciona meses válidos del ejercicio.";

// False for a year outside 1–9999, no month, more than 12 months (counted with repeats) or a
// month outside 1–12; otherwise sorts the months and drops repeats in place.
bool validar_meses(std::int32_t ejercicio, std::vector<std::int32_t>& meses);

// A list of months bound as one int4[] parameter.
db::Param arreglo_enteros(const std::vector<std::int32_t>& valores);

// The per-month list as JSON text, or the message. `conexion` may be inside a transaction.
std::expected<std::string, std::string> libros_por_mes(db::Conexion& conexion, const std::string& ruc,
                                                       std::int32_t ejercicio, std::vector<std::int32_t> meses,
                                                       const std::optional<std::string>& cuenta, bool solo_balances);

void registrar_comandos_libros(comandos::Tabla& tabla);

}  // namespace zulk::registro
