// libFuzzer target for the files of the backups' local state: arbitrary bytes as the text
// of respaldos.json (first byte even) or of actividad-respaldos.json (odd). A schedule that
// reads computes its due jobs at a fixed moment and writes back to a text that reads the
// same; a history that reads writes back the same way.
// scripts/fuzz replay | scripts/fuzz run programa_respaldos 600
// fuentes: src/respaldos/programa.cpp src/respaldos/carpetas.cpp src/respaldos/archivo.cpp src/comun/blancos.cpp src/respaldos/contenido.cpp src/comun/hora.cpp src/comun/fecha.cpp src/comun/temporal.cpp src/comun/utf8.cpp src/comun/base64.cpp src/comun/archivos.cpp src/comandos/lector.cpp src/comandos/registros.cpp src/comandos/avance.cpp src/plataforma/uuid.cpp src/app/secretos.cpp src/plataforma/proteccion.cpp src/plataforma/carpetas.cpp
// bibliotecas: -lfmt -lsodium -lcrypto -lz
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "respaldos/historial.hpp"
#include "respaldos/programa.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  if (largo == 0) return 0;
  const std::string_view texto(reinterpret_cast<const char*>(datos) + 1, largo - 1);
  using namespace zulk;
  if ((datos[0] & 1) == 0) {
    auto programa = comandos::leer_texto<respaldos::Programa>(texto);
    if (!programa) return 0;
    (void)respaldos::tareas_pendientes(*programa, std::chrono::system_clock::from_time_t(1'710'000'000));
    (void)respaldos::ultimas_por_empresa(*programa);
    const std::string escrito = comandos::escribir_texto(*programa);
    auto otra = comandos::leer_texto<respaldos::Programa>(escrito);
    if (!otra || comandos::escribir_texto(*otra) != escrito) std::abort();
  } else {
    auto eventos = comandos::leer_texto<std::vector<respaldos::Evento>>(texto);
    if (!eventos) return 0;
    const std::string escrito = comandos::escribir_texto(*eventos);
    auto otros = comandos::leer_texto<std::vector<respaldos::Evento>>(escrito);
    if (!otros || comandos::escribir_texto(*otros) != escrito) std::abort();
  }
  return 0;
}
