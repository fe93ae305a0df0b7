// The intake's one statement.
#include "documentos/recepcion.hpp"

#include "db/conexion.hpp"
#include "db/error.hpp"

namespace zulk::documentos {

std::expected<comandos::Json, std::string> recibir_documentos(db::Pool& pool, const comandos::Periodo& periodo,
                                                              std::string_view fuente,
                                                              const comandos::Json& documentos, bool guardar,
                                                              comandos::Libro libro) {
  auto c = pool.tomar();
  if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
  const db::Param p[] = {periodo.ruc,  periodo.ejercicio,  periodo.mes, fuente, db::Param::jsonb(documentos.dump()),
                         guardar, comandos::codigo_registro(libro)};
  auto r = (*c)->ejecutar_con("SELECT public.recibir_documentos($1,$2,$3,$4,$5,$6,$7)", p);
  if (!r) return std::unexpected(db::mensaje_de_error(r.error()));
  const auto v = r->filas() > 0 ? r->valor(0, 0) : std::nullopt;
  if (!v) return std::unexpected(std::string("La recepción de documentos no respondió"));
  return comandos::Json::parse(std::string(*v));
}

}  // namespace zulk::documentos
