// The office server's discovery responder: answers the workstations' search probes.
#pragma once

#include <cstdint>
#include <memory>

#include "db/pool.hpp"

namespace zulk::oficina {

// Binds UDP port 45433 and answers probes from a detached task until `pool` is closed or
// released. A bind failure ends it silently: the server works on without discovery.
void iniciar_anuncio_oficina(std::shared_ptr<db::Pool> pool, std::uint16_t puerto);

}  // namespace zulk::oficina
