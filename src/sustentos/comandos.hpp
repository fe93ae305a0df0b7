// The commands of supporting documents: the import with its preview, and the download of one
// archived original.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::sustentos {

void registrar_comandos(comandos::Tabla& tabla);

}  // namespace zulk::sustentos
