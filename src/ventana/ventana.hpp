// The desktop window: one GTK window whose web view "main" shows the page.
#pragma once

#include <functional>
#include <memory>

#include "app/estado.hpp"
#include "comandos/despacho.hpp"
#include "plataforma/aplicacion.hpp"

namespace zulk::ventana {

// Runs the window and its event loop on the calling (main) thread until the application
// ends; `al_salir` runs on the main thread once the loop has ended. Returns the exit code.
int ejecutar(std::shared_ptr<app::AppState> estado, comandos::Tabla tabla,
             std::function<void(plataforma::Aplicacion&)> al_salir);

}  // namespace zulk::ventana
