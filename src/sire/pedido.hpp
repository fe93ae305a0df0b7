// The requesting side of the relay, on every computer: seal the request to the server's
// key, queue it, poll the row and open the reply.
#pragma once

#include <string>
#include <string_view>

#include "comun/plazo.hpp"
#include "db/pool.hpp"
#include "sire/mensajes.hpp"
#include "sire/tiempos.hpp"

namespace zulk::sire {

inline constexpr std::string_view servidor_sin_respuesta =
    "El servidor de Zulk no respondió a tiempo. Comprueba que esté actualizado y activo.";

// The JSON text of the server's value, or a message (the server's, the database's or the
// relay's). Runs until the reply or its deadline.
// Polls the request `id` every `tiempos.sondeo` until its reply or the deadline.
Respuesta recoger_respuesta(db::Pool& pool, const CajaSire& caja, const std::string& id, const comun::Plazo& plazo,
                            const TiemposRelevo& tiempos);

Respuesta pedido_sire(db::Pool& pool, std::string_view ruc, std::string_view accion, const Json& carga,
                      const TiemposRelevo& tiempos = {});

}  // namespace zulk::sire
