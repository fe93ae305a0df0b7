// The full restore: the whole server replaced by a server backup in one transaction, after
// a prior copy of the current state.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::respaldos {

comandos::Resultado restaurar_respaldo(comandos::Contexto& ctx);

}  // namespace zulk::respaldos
