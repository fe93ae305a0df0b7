// The reconciliation of an XML voucher with its registered tax document: hard disagreements
// refuse the file, softer ones classify it "Coincide", "Redondeo" or "Revisar".
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "sustentos/ubl.hpp"

namespace zulk::sustentos {

inline constexpr std::size_t max_lineas = 2000;
inline constexpr std::size_t max_descripcion = 4096;

// The detail object of the voucher (estado, motivo, amounts, items, operation notes), or the
// file's message. `datos` is the registered document's data.
Lectura<nlohmann::json> leer_comprobante(const Nodo& raiz, const nlohmann::json& datos, std::string_view moneda_empresa,
                                         bool desde_sire);

}  // namespace zulk::sustentos
