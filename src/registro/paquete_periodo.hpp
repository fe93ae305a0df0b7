// The period package over several months, read month by month from one snapshot of the books
// that the program holds for the job: `abrir_paquete` answers the working month and keeps its
// REPEATABLE READ, READ ONLY transaction open, `mes_paquete` reads one more month in it and
// `cerrar_paquete` ends it. Only one month's reply is in memory at a time.
#pragma once

#include "comandos/despacho.hpp"

namespace zulk::registro {

inline constexpr const char* paquete_cerrado = "La consulta del período ya no está abierta. Actualiza el paquete.";

void registrar_comandos_paquete(comandos::Tabla& tabla);

}  // namespace zulk::registro
