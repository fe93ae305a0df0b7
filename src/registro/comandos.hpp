// The commands of vouchers, books queries, journals, entry templates and company exchange rates.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::registro {

void registrar_comandos(comandos::Tabla& tabla);

}  // namespace zulk::registro
