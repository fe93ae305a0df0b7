// The GTK file-save, file-open and folder dialogs, shown on the window's main loop for commands that
// run on other threads.
#pragma once

#include <memory>

#include "plataforma/dialogos.hpp"

namespace zulk::ventana {

// Install with plataforma::instalar_dialogos once the main loop's context is the default one.
std::shared_ptr<plataforma::Dialogos> dialogos_gtk();

}  // namespace zulk::ventana
