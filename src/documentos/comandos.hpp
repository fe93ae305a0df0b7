// The commands of tax documents: intake by hand, the document tray and its withdrawal, and
// batch posting with its history and reversal.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::documentos {

void registrar_comandos(comandos::Tabla& tabla);

}  // namespace zulk::documentos
