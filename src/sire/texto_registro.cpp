// The registers' stored text.
#include "sire/texto_registro.hpp"

namespace zulk::sire {

using comandos::Json;

std::string texto_documentos(const std::vector<Json>& documentos) {
  std::string texto = "[";
  for (const auto& d : documentos) {
    if (texto.size() > 1) texto += ',';
    texto += d.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return texto += ']';
}

namespace {

std::string texto_registro(const comandos::Propuesta& p, bool rangos_vacios) {
  std::string texto = R"({"documentos":)" + texto_documentos(p.documentos) + R"(,"observaciones":)" +
                      comandos::escribir_texto(p.observaciones);
  if (rangos_vacios || !p.rangos.empty()) texto += R"(,"rangos":)" + comandos::escribir_texto(p.rangos);
  return texto += '}';
}

}  // namespace

std::string texto_guardado(const comandos::Propuesta& p) { return texto_registro(p, true); }

std::string texto_archivado(const comandos::Propuesta& registro) { return texto_registro(registro, false); }

}  // namespace zulk::sire
