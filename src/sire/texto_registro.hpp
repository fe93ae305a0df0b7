// The text a register is stored as, written from its read documents without the database: the
// proposal's store and the archive both use it.
#pragma once

#include <string>
#include <vector>

#include "comandos/registros.hpp"

namespace zulk::sire {

// Documents as the records' writer writes them (each one's keys in its own order), without
// first copying every document into an ordered value: for 50,000 that copy and its release
// cost more than the writing.
std::string texto_documentos(const std::vector<comandos::Json>& documentos);

// The proposal as the register stores it: "documentos", "observaciones" and "rangos", the last
// one even when empty.
std::string texto_guardado(const comandos::Propuesta& propuesta);

// An archived register as its version stores it: the record's own text ("rangos" only when
// there is any).
std::string texto_archivado(const comandos::Propuesta& registro);

}  // namespace zulk::sire
