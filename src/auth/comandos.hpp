// The commands of users, sessions and the office network.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::auth {

void registrar_comandos(comandos::Tabla& tabla);

}  // namespace zulk::auth
