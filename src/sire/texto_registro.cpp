// The registers' stored text.
#include "sire/texto_registro.hpp"

#include <thread>

namespace zulk::sire {

using comandos::Json;

std::string texto_documentos(const std::vector<Json>& documentos) {
  // A large register is written in slices at once and joined in order: on one thread its
  // 50,000 documents take longer than the database's whole check of them.
  const std::size_t tramos = documentos.size() < 4'096 ? 1 : 4;
  std::vector<std::string> textos(tramos);
  auto escribir = [&](std::size_t t) {
    const std::size_t desde = documentos.size() * t / tramos, hasta = documentos.size() * (t + 1) / tramos;
    for (std::size_t i = desde; i < hasta; ++i) {
      if (i > 0) textos[t] += ',';
      textos[t] += documentos[i].dump(-1, ' ', false, Json::error_handler_t::replace);
    }
  };
  {
    std::vector<std::jthread> hilos;
    for (std::size_t t = 1; t < tramos; ++t) hilos.emplace_back(escribir, t);
    escribir(0);
  }
  std::size_t largo = 2;
  for (const auto& t : textos) largo += t.size();
  std::string texto;
  texto.reserve(largo);
  texto += '[';
  for (const auto& t : textos) texto += t;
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
