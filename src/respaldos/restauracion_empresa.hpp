// The company restore: one company replaced by its state in a backup, imported as a new
// company or brought back after its deletion, without touching any other.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::respaldos {

comandos::Resultado restaurar_empresa(comandos::Contexto& ctx);

}  // namespace zulk::respaldos
