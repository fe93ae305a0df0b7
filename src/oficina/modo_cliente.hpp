// `set_client_mode`: makes this computer a workstation of the server at a given address.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include "app/estado.hpp"
#include "comandos/llamada.hpp"
#include "plataforma/aplicacion.hpp"

namespace zulk::oficina {

// Opens a TCP connection to `host` (a name or an address) and `puerto`, makes PostgreSQL's
// TLS request and returns the certificate the server presents, as PEM. "El servidor no
// responde" when all that takes longer than `limite`; a server without TLS is refused.
std::expected<std::string, std::string> probar_servidor(const std::string& host, std::uint16_t puerto,
                                                        std::chrono::milliseconds limite);

comandos::Resultado set_client_mode(plataforma::Aplicacion& app, app::AppState& estado, const std::string& host,
                                    std::uint16_t puerto);

}  // namespace zulk::oficina
