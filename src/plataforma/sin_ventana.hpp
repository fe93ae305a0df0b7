// The headless transport: the page and the commands on 127.0.0.1 over HTTP, no window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/estado.hpp"
#include "comandos/despacho.hpp"
#include "plataforma/aplicacion.hpp"

namespace zulk::plataforma {

// Serves until SIGTERM, SIGINT or SIGHUP, then runs `al_salir` and returns the exit code.
// Prints "http://127.0.0.1:PORT/#token=HEX" on standard output once it listens.
int ejecutar_sin_ventana(std::shared_ptr<app::AppState> estado, comandos::Tabla tabla,
                         std::optional<std::uint16_t> puerto,
                         std::function<void(Aplicacion&)> al_salir);

}  // namespace zulk::plataforma
