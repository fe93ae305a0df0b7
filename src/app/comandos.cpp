// Registers the start-up commands.
#include "app/comandos.hpp"

#include "app/arranque.hpp"

namespace zulk::app {

void registrar_comandos(comandos::Tabla& tabla) {
  tabla.agregar("bootstrap", [](comandos::Contexto& c) { return bootstrap(c.app, *c.estado); });
}

}  // namespace zulk::app
