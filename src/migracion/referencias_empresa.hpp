// `referencias_migracion`: a registered company's annual financial references refreshed from
// a copy, each year stored, replaced or kept as the preview said.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::migracion {

void registrar_referencias_empresa(comandos::Tabla& tabla);

}  // namespace zulk::migracion
