// The commands of receivables and payables: the month cut and the operations.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::cartera {

void registrar_comandos(comandos::Tabla& tabla);

}  // namespace zulk::cartera
