// The SIRE commands.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::sire {

void registrar_comandos(comandos::Tabla& tabla);

}  // namespace zulk::sire
