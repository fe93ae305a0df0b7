// The JSON forms of the migration data set: the fingerprint text (request and data set, each
// record in its stated member order) and the value forms the import binds as parameters.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "comandos/registros.hpp"
#include "migracion/datos.hpp"

namespace zulk::migracion {

class EscritorJson;

// "YYYY-MM-DD".
std::string texto_fecha(std::chrono::year_month_day fecha);

// {"sistema":"mastercont","carpetas":{...},"ruc":"...","ejercicios":[...]}; a folder that is
// not UTF-8 fails with "path contains invalid UTF-8 characters".
std::expected<void, std::string> escribir_pedido(EscritorJson& json, const comandos::Pedido& pedido);

void escribir_asiento(EscritorJson& json, const Asiento& asiento);
// The same with the stored voucher's `id` and `migracion` mark as its last members.
void escribir_asiento_importado(EscritorJson& json, const Asiento& asiento, std::string_view id, const Json& marca);
void escribir_referencia(EscritorJson& json, const Referencia& referencia);
void escribir_hallazgos(EscritorJson& json, const Hallazgos& hallazgos);
void escribir_datos(EscritorJson& json, const DatosMigracion& datos);

// The fingerprint's text: [request, data set].
std::expected<void, std::string> escribir_huella(EscritorJson& json, const comandos::Pedido& pedido,
                                                 const DatosMigracion& datos);
// The fingerprint: lower-case hexadecimal SHA-256 of that text, streamed.
std::expected<std::string, std::string> huella_de(const comandos::Pedido& pedido, const DatosMigracion& datos);

// The same texts read back as values (members in byte order) for the import's statements.
Json valor_tercero(const Tercero& tercero);
Json valor_asiento(const Asiento& asiento);

}  // namespace zulk::migracion
