// The backup commands: write, verify, choose and recover the key of a backup.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::respaldos {

void registrar_comandos(comandos::Tabla& tabla);

}  // namespace zulk::respaldos
