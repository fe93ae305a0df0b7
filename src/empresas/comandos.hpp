// The commands of companies, periods, the chart of accounts and destination rules.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::empresas {

void registrar_comandos(comandos::Tabla& tabla);

}  // namespace zulk::empresas
