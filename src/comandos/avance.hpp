// Progress messages of long commands and the channel they travel on to the page.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "comandos/lector.hpp"
#include "comandos/llamada.hpp"

namespace zulk::comandos {

struct Avance {
  std::string etapa;
  std::uint64_t hechos = 0;
  std::uint64_t total = 0;  // 0 when the command cannot tell
};
constexpr auto declaracion(Tipo<Avance>) {
  return registro("Avance", requerido("etapa", &Avance::etapa), requerido("hechos", &Avance::hechos),
                  requerido("total", &Avance::total));
}

inline constexpr std::string_view prefijo_canal = "__CHANNEL__:";

// The argument `avance`: the page's channel number, and the call's own reply stream, on
// which progress lines go out before the final answer.
struct Canal {
  std::uint32_t numero = 0;
  std::shared_ptr<Respuesta> respuesta;
};

// The number of "__CHANNEL__:N"; none for any other text.
std::optional<std::uint32_t> numero_de_canal(std::string_view texto);

// Sends one Avance. Never fails and never waits: a progress line that cannot go out is
// dropped and the command goes on. Safe from the command's task and its blocking tasks.
void avisar_avance(const Canal& canal, std::string_view etapa, std::uint64_t hechos = 0,
                   std::uint64_t total = 0) noexcept;

}  // namespace zulk::comandos
