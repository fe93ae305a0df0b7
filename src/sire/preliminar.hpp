// The preliminary register from the program's side: its version, the storing of a proposal
// read from a file or from SUNAT, and the reviewed roundings stored all at once.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "comandos/registros.hpp"
#include "db/pool.hpp"
#include "sire/texto_registro.hpp"

namespace zulk::sire {

inline constexpr std::size_t maximo_redondeos = 1000;

// The version of the month's register (the row is created when missing), as UUID text.
std::expected<std::string, std::string> version_preliminar(db::Pool& pool, const comandos::Periodo& periodo,
                                                           comandos::Libro libro);

// Stores `propuesta` as the month's proposal from `fuente` ("SUNAT" or "Archivo") over the
// version `anterior`. The origin records what the program read from; it proves nothing.
std::expected<void, std::string> guardar_propuesta(db::Pool& pool, const comandos::Periodo& periodo,
                                                   comandos::Libro libro, std::string_view fuente,
                                                   const comandos::Propuesta& propuesta, std::string_view anterior);

// Up to 1,000 inclusions that keep SIRE's fiscal base, stored in one transaction, and only
// while the panel still has the signature `firma` that the screen reviewed.
std::expected<void, std::string> revisar_redondeos(db::Pool& pool, const comandos::Periodo& periodo,
                                                   comandos::Libro libro, std::string_view firma,
                                                   const std::vector<comandos::Json>& decisiones);

}  // namespace zulk::sire
