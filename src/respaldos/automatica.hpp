// The automatic backups of the server process: a detached task that runs the due jobs of
// the schedule, keeps its series, retries and notice, and prunes old copies.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/estado.hpp"

namespace zulk::db {
class Pool;
}

namespace zulk::respaldos {

using Reloj = std::function<std::chrono::system_clock::time_point()>;

struct OpcionesAutomaticas {
  std::filesystem::path datos;  // the application data folder
  Reloj reloj = [] { return std::chrono::system_clock::now(); };
  std::chrono::milliseconds intervalo{60'000};
};

// One pass: the due jobs first, without the permit; the permit only when one is due (taken
// without waiting; busy: the pass is skipped), the schedule read again under it.
void pasada_automatica(db::Pool& pool, app::Permiso& permiso, const OpcionesAutomaticas& opciones);

// The task, once per process (`AppState::inicio_respaldos`): a pass at once and then one
// each interval, while the pool is neither released nor closed.
void iniciar_respaldos_automaticos(app::AppState& estado, const std::shared_ptr<db::Pool>& pool,
                                   OpcionesAutomaticas opciones);

}  // namespace zulk::respaldos
