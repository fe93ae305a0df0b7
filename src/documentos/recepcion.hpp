// The intake of tax documents, shared by the hand-typed purchase, the SIRE proposal and its
// import: previewed with `guardar` false, stored with true.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "comandos/registros.hpp"
#include "db/pool.hpp"

namespace zulk::documentos {

// One reason per document, in the list's order: JSON null for a new one (stored when
// `guardar`), else a text. The error is the server's message.
std::expected<comandos::Json, std::string> recibir_documentos(db::Pool& pool, const comandos::Periodo& periodo,
                                                              std::string_view fuente,
                                                              const comandos::Json& documentos, bool guardar,
                                                              comandos::Libro libro);

}  // namespace zulk::documentos
