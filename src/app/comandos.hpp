// Start-up commands of the application.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::app {

void registrar_comandos(comandos::Tabla& tabla);

}  // namespace zulk::app
