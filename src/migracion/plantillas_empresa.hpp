// `plantillas_migracion`: the copy's entry templates that a registered company still lacks,
// previewed against its accounts, journals and codes, and added on confirmation.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::migracion {

void registrar_plantillas_empresa(comandos::Tabla& tabla);

}  // namespace zulk::migracion
