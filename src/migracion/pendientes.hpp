// The pending cases of a migration: the tray, the correction form's chart, the correction and
// the notification bell. Each command is one call of the database function of its name.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::migracion {

void registrar_pendientes(comandos::Tabla& tabla);

}  // namespace zulk::migracion
