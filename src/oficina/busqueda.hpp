// `buscar_servidores`: the workstation's search for office servers on the local network.
#pragma once

#include <netinet/in.h>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "comandos/llamada.hpp"
#include "oficina/descubrimiento.hpp"

namespace zulk::oficina {

inline constexpr std::string_view fallo_busqueda =
    "No se pudo buscar en la red local. Puedes indicar el servidor manualmente.";

// Two rounds of the probe sent to `destino` (IPv4, host order) on port 45433, each
// listening 900 ms; the servers that answered, sorted by name.
std::expected<std::vector<ServidorEncontrado>, std::string> buscar_servidores(std::uint32_t destino);

// The probe address: ZULK_SONDEO when set, else 255.255.255.255.
std::expected<std::uint32_t, std::string> direccion_de_sondeo();

comandos::Resultado buscar_servidores();

}  // namespace zulk::oficina
