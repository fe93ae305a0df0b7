// The migration commands of this stage: choosing the copy's folders, listing its companies
// and the checked preview of one company.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::migracion {

void registrar_comandos(comandos::Tabla& tabla);

}  // namespace zulk::migracion
