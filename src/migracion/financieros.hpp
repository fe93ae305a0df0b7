// The source's financial-statement layouts of each year (CBALANCE, CGGPPN, CGGPPF) and the
// year's movements by account: the financial reference kept beside the company's periods.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "migracion/datos.hpp"

namespace zulk::migracion {

// The year's accepted layouts into `copia.referencias`; every refused one becomes the
// warning "Formato financiero de origen no disponible". Never fails.
void leer_formatos_financieros(const std::filesystem::path& carpeta, std::int32_t ejercicio, CopiaMastercont& copia);

// Fills each reference with the movements of the converted vouchers and the counts of the
// pending ones; "Saldo fuera de rango" when a sum leaves 64 bits.
std::expected<void, std::string> completar_referencias(DatosMigracion& datos);

// "2023 · balance, función · 85 cuentas con movimientos".
std::string resumen_de_referencia(const Referencia& referencia);
std::vector<std::string> resumir_referencias(const std::map<std::int32_t, Referencia>& referencias);

}  // namespace zulk::migracion
