// Progress messages: the channel argument's number and sending one Avance.
#include "comandos/avance.hpp"

#include <charconv>

namespace zulk::comandos {

std::optional<std::uint32_t> numero_de_canal(std::string_view texto) {
  if (!texto.starts_with(prefijo_canal)) return std::nullopt;
  const std::string_view cifras = texto.substr(prefijo_canal.size());
  if (cifras.empty() || cifras.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::uint32_t numero = 0;
  const auto r = std::from_chars(cifras.data(), cifras.data() + cifras.size(), numero);
  if (r.ec != std::errc()) return std::nullopt;
  return numero;
}

void avisar_avance(const Canal& canal, std::string_view etapa, std::uint64_t hechos,
                   std::uint64_t total) noexcept {
  if (!canal.respuesta) return;
  try {
    canal.respuesta->avance(escribir_texto(Avance{std::string(etapa), hechos, total}));
  } catch (...) {
    // Progress is best-effort: the command's own reply still comes.
  }
}

}  // namespace zulk::comandos
