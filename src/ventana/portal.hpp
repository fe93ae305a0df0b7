// SUNAT's exchange-rate query page read in a window of its own, one per call: label "tc-" and
// a UUID, its own ephemeral web context (neither the zulk:// scheme nor the dispatcher exist
// there), no focus and no taskbar button, navigation only to the page's exact address, new
// windows refused; closed on every outcome.
#pragma once

#include <memory>
#include <string>

#include "cambios/portal.hpp"

namespace zulk::ventana {

// Callable from any thread; the window lives on GTK's main thread.
std::shared_ptr<app::PortalCotizaciones> portal_de_escritorio(std::string url);

}  // namespace zulk::ventana
