// The exit sequence: close the session on the database, then stop our own server.
#pragma once

#include "app/estado.hpp"

namespace zulk::app {

// Takes the session out of the state and tells the database it left, within 2 seconds.
void desconectar_al_salir(AppState& estado);

// Runs on the main thread when the event loop has ended.
void al_salir(AppState& estado);

}  // namespace zulk::app
