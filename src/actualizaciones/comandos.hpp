// Registers the update commands: `buscar_actualizacion` and `instalar_actualizacion`.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::actualizaciones {

void registrar_comandos(comandos::Tabla& tabla);

}  // namespace zulk::actualizaciones
