// Every period and limit of the relay, with their values in service; tests shorten them.
#pragma once

#include <chrono>
#include <cstddef>

#include "sire/sunat.hpp"

namespace zulk::sire {

using std::chrono::milliseconds;

struct TiemposRelevo {
  milliseconds sondeo{450};                // the worker's wake-up and the requester's poll
  milliseconds purga{60'000};              // how often old rows are deleted
  milliseconds edad_purga{240'000};        // ... those older than this
  milliseconds ventana_reclamo{30'000};    // a row older than this is never claimed
  milliseconds limite_ejecutor{150'000};   // one execution, at most
  milliseconds limite_desde_creado{160'000};  // ... and never past this age of its row
  milliseconds espera_solicitante{170'000};   // the requester's wait after queueing
  std::size_t en_servicio = 6;             // executions at once
  TiemposSunat sunat;
};

}  // namespace zulk::sire
