// SUNAT's public exchange-rate query page, read by the built-in calendar script in a window
// of the desktop program: the opener the server's fetch is handed, and the polling loop.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "cambios/cotizaciones.hpp"

namespace zulk::app {

// Opens the query page in a window of its own and reads the month of a date; only the
// desktop program has one.
class PortalCotizaciones {
 public:
  virtual ~PortalCotizaciones() = default;
  virtual std::expected<cambios::CotizacionesMes, std::string> consultar(cambios::Fecha del_mes) = 0;
};

}  // namespace zulk::app

namespace zulk::cambios {

// The calendar script: a function expression of (anio, mes), then a line break and "(".
extern const std::string_view guion_calendario;

// The script called for a month, e.g. "...\n(2025,3)".
std::string llamada_calendario(Fecha del_mes);

// One evaluation in the page: the JSON text of the script's value, or nothing when the
// evaluation could not start or its result never came.
using Evaluar = std::function<std::optional<std::string>(const std::string& llamada)>;

struct RelojPortal {
  std::function<std::chrono::steady_clock::time_point()> ahora = [] { return std::chrono::steady_clock::now(); };
  std::function<void(std::chrono::milliseconds)> dormir = [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };
};

// Evaluates the script every 350 ms until it returns the month's rows, at most 28 s from `desde`.
std::expected<CotizacionesMes, std::string> leer_calendario_portal(const Evaluar& evaluar, Fecha del_mes,
                                                                   std::chrono::steady_clock::time_point desde,
                                                                   const RelojPortal& reloj = {});

}  // namespace zulk::cambios
