// A company's rates from SUNAT: the month's import (the cache first, the server for what it
// lacks), one voucher date's rate, and the rows the page read from SUNAT's monthly PDF.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cambios/cotizaciones.hpp"
#include "db/pool.hpp"

namespace zulk::cambios {

struct ImportacionCambios {
  std::int32_t guardadas = 0;
  std::int64_t pendientes = 0;
  nlohmann::json json() const { return {{"guardadas", guardadas}, {"pendientes", pendientes}}; }
};

// The company's month rows, as public.consultar_cambios gives them (keys in its order).
std::expected<nlohmann::ordered_json, std::string> cambios_del_mes(db::Pool& pool, const std::string& ruc, std::int32_t anio,
                                                           std::int32_t mes);

// The row of a usable ("SUNAT", "Manual", "PDF") rate of that date; none when the rows are
// not a list.
const nlohmann::ordered_json* cotizacion_usable(const nlohmann::ordered_json& filas, const std::string& fecha);
inline bool falta_cotizacion_empresa(const nlohmann::ordered_json& filas, const std::string& fecha) {
  return !cotizacion_usable(filas, fecha);
}

std::expected<ImportacionCambios, std::string> importar_mes_sunat(db::Pool& pool, const std::string& ruc,
                                                                  std::int32_t anio, std::int32_t mes,
                                                                  std::optional<Fecha> solo = std::nullopt);

std::expected<ImportacionCambios, std::string> importar_pdf(db::Pool& pool, const std::string& ruc, std::int32_t anio,
                                                            std::int32_t mes, const nlohmann::json& filas);

}  // namespace zulk::cambios
