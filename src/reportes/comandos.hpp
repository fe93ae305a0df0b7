// The commands that save the page's report files and keep the export folder choice.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::reportes {

void registrar_comandos(comandos::Tabla& tabla);

}  // namespace zulk::reportes
