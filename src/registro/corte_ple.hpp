// The data of one month's electronic books, read from one snapshot of the books: the command
// `corte_ple` and the months its compact journal of the earlier months covers.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "comandos/despacho.hpp"
#include "comandos/llamada.hpp"

namespace zulk::registro {

inline constexpr const char* sin_ejercicio = "No se pudo obtener el ejercicio.";

// The months of `ejercicio` before `mes` in which the financial-statement source lists
// movements, ascending and without repeats; the message when the source has no `cuentas` list.
std::expected<std::vector<std::int32_t>, std::string> meses_anteriores_ple(const comandos::Json& fuente,
                                                                           std::int32_t ejercicio, std::int32_t mes);

void registrar_comandos_ple(comandos::Tabla& tabla);

}  // namespace zulk::registro
