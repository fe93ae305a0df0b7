// The start-up command `bootstrap` and its reply `EstadoArranque`.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/estado.hpp"
#include "comandos/llamada.hpp"
#include "plataforma/aplicacion.hpp"

namespace zulk::app {

// null before the computer has settings; else {client, admin_credentials}.
struct EstadoArranque {
  bool client = false;
  std::optional<std::pair<std::string, std::string>> admin_credentials;
};

comandos::TextoJson escribir_estado(const std::optional<EstadoArranque>& estado);

comandos::Resultado bootstrap(plataforma::Aplicacion& app, AppState& estado);

}  // namespace zulk::app
