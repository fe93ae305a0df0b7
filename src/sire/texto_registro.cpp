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

std::string texto_guardado(const comandos::Propuesta& p) {
  return R"({"documentos":)" + texto_documentos(p.documentos) + R"(,"observaciones":)" +
         comandos::escribir_texto(p.observaciones) + R"(,"rangos":)" + comandos::escribir_texto(p.rangos) + "}";
}

}  // namespace zulk::sire
